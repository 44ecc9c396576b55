#pragma once

// The one object of a windowed process that owns its top-level windows: for now the
// stand-alone player; the hub and the editor windows take their places here when
// they exist (tracked, deleting themselves on close). It also carries the UI
// snapshot feature (UiSnapshot.h), started from the constructor when
// ORVANE_UI_SNAPSHOT asks for it.
//
// Destroy it before the application context, and that before the QApplication.
// Main thread only.

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace orvane::app {

class AppContext;
class PlayerWindow;

class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(AppContext& context);
    // Delivers pending deferred deletions, deletes the windows still alive, then the player.
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Set under the hub flavour: projects and sessions then open in installed editors.
    void setExternalEditors(bool on) { externalEditors_ = on; }
    bool externalEditors() const { return externalEditors_; }

    // Loads the project at `projectPath` (its descriptor or folder) and its default
    // scene and shows them in a player window whose closing quits the application.
    // False, after an "Orvane Player" message box with the reason, when the project or
    // the scene cannot be loaded or the GPU cannot render.
    bool runPlayer(const QString& projectPath);

    PlayerWindow* player() const { return player_.get(); }

    // Hub flavour: opens the project (descriptor or folder) in the installed editor of
    // the version it was saved with; without one, after asking, in the newest
    // installed editor. The editor starts detached, in its own folder, directly (no
    // shell), and the project is recorded among the recent projects. True when an
    // editor was started; false, after a message box or a logged warning when no
    // editor is installed, otherwise.
    bool launchExternalEditor(const QString& projectPath);

    // Asks for a session with the join dialog and joins it: under the hub flavour
    // through the newest installed editor (joinThroughEditor). Joining in this
    // process needs the editor window, which this build does not have yet: it logs
    // a warning instead.
    void joinSession();

    // Starts the newest installed editor detached with "--join", `address`, "--user",
    // `displayName`. The password goes only into the child's ORVANE_SESSION_PASSWORD
    // (set, also when empty), never onto its command line. False after a warning box
    // when the editor cannot start, or a logged warning when none is installed.
    bool joinThroughEditor(const QString& address, const QString& displayName, const QString& password);

    // "<per-user application data>/Sessions/<name>": the local copy of a session's
    // project. The name is trimmed, every character but letters, digits, '-', '_' and
    // the space becomes '_', trimmed again, cut to 48 UTF-16 units and trimmed once
    // more; "Session" when nothing is left. The result never leaves "Sessions".
    static QString sessionProjectFolder(const QString& projectName);

private:
    void takeSnapshotsAndMaybeQuit(const QString& prefix, bool quit);
    void refusePlay(const QString& message);

    AppContext& context_;
    QPointer<QWidget> hub_;
    QPointer<QWidget> editor_;
    std::unique_ptr<PlayerWindow> player_;
    bool externalEditors_ = false;
};

} // namespace orvane::app
