#pragma once

// Live sessions of one editor window: at most one at a time, hosted here (a server
// over the edit scene, joined over 127.0.0.1 with the host certificate pinned) or
// joined through the shell and handed over. The session begins once the join is
// admitted; from then on it keeps the edit scene in step with the others (remote
// changes during play go to the edit scene, not the running copy), shows the others'
// cameras and selections as viewport markers and tells them this user's. Registers
// Host and Join (menu "collaborate.session") and Leave ("collaborate.leave");
// stateChanged follows every change of the session, its people and its commands. A
// host that cannot start leaves nothing behind and says why; ending a hosted session
// that others joined is asked first. A session is named after the project and its
// scene. Main thread only.
//
// Nothing the session took is lost at its end. A change taken from the others keeps
// the scene unsaved until it is saved, whatever this window's own history undoes or
// redoes afterwards. A hosting window works through what its own join brings, and may
// run behind the host's scene: before the session ends, and before a question about
// unsaved changes (catchUp), it takes the host's scene as the host has it, with its
// own changes, showing that it does. A guest that leaves
// sends its last changes, an edit a panel still held for the event loop included, and
// waits a moment for the host to take them; when the host did not, or ended the
// session first, the user is told.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <orvane/core/Error.h>
#include <orvane/editor/Export.h>
#include <orvane/editor/SessionHostOptions.h>

#include "WindowContext.h"

class QAction;

namespace orvane {
class Scene;
}

namespace orvane::collab {
class CollabClient;
class CollabPanel;
class CollabSession;
class SessionHost;
}// namespace orvane::collab

namespace orvane::editor {

class WindowActions;

class ORVANE_EDITOR_API LiveSession : public QObject {
    Q_OBJECT

public:
    // What the session needs of the window, read or called at that moment.
    struct Hooks {
        // The scene a session holds; never null while the window lives.
        std::function<Scene*()> editScene;
        // Before hosting starts and before a session begins: play mode stops.
        std::function<void()> beforeSession;
        // Once a session began on the (replaced) edit scene.
        std::function<void()> began;
        // On a guest once the host's scene came in, and on every side after each change
        // another participant made to the scene: they may have saved it under another
        // name.
        std::function<void()> remoteChange;
        // Join Session…: the window's questions before the shell asks where to join.
        std::function<void()> join;
    };

    // `panel`, the session panel, asks for Host, Join and Leave and shows the session.
    LiveSession(const WindowContext& where, collab::CollabPanel& panel, Hooks hooks);
    ~LiveSession() override;

    void registerActions(WindowActions& actions);

    std::expected<void, Error> startHosting(const SessionHostOptions& options);
    // The Host dialog, then startHosting; a failure is shown in a box.
    void hostSession();
    // Takes over a client joined to a session (leaving any current one).
    void attach(std::unique_ptr<collab::CollabClient> client, const nlohmann::json& scene, std::uint64_t sequence);
    // Ends the session, if any; a non-empty reason is shown in the status bar.
    void leave(const QString& reason);
    // True when no one else is in this window's hosted session, or the user agrees to
    // end it for them.
    bool mayEndHostedSession(const QString& question);
    // While hosting: the window takes the host's scene as it is now, with its own
    // changes, and the session goes on. Nothing otherwise.
    void catchUp();
    // Drops the session, telling no one and showing nothing: for a window that is going
    // away, before what the session works on goes. A guest sends its last changes
    // first and waits a moment for them to be taken.
    void drop();

    bool active() const { return session_ != nullptr; }
    collab::CollabClient* client() const { return client_.get(); }
    collab::SessionHost* server() const { return server_.get(); }
    // How many times the session changed the scene: ending tells whether it took
    // changes since a question about saving the scene.
    std::uint64_t remoteChangesTaken() const { return remoteChangesTaken_; }
    // The status chip's text; empty while no session runs.
    QString chipText() const;
    // The Session panel's line names the project and the scene by the scene's name now,
    // whoever saved it under another since the session began; nothing outside a session.
    void showSceneName();

signals:
    void stateChanged();

private:
    void begin(bool hosting, const QString& publicAddress, const nlohmann::json& scene, std::uint64_t sequence);
    // Sends this user's last changes and waits a moment for the host to echo every
    // change still unconfirmed; true once none is. `showing`: the window shows what it
    // waits for.
    bool confirmOwnChanges(bool showing);
    // The host's scene into the window, at the end of hosting (`ending`) or now.
    void takeHostScene(bool ending);
    void retireClient();
    void confirmLeave();
    void changed();
    void updateRemoteMarkers();

    WindowContext where_;
    collab::CollabPanel& panel_;
    Hooks hooks_;
    // Dropped in reverse: the session works on the edit scene and through the client,
    // and the server (on a thread of its own) goes last.
    std::unique_ptr<collab::SessionHost> server_;
    std::unique_ptr<collab::CollabClient> client_;
    std::unique_ptr<collab::CollabSession> session_;
    std::uint64_t remoteChangesTaken_ = 0;
    QAction* hostAction_ = nullptr;
    QAction* joinAction_ = nullptr;
    QAction* leaveAction_ = nullptr;
};

} // namespace orvane::editor
