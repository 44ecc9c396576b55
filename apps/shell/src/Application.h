#pragma once

// The one object of a windowed process that owns its top-level windows: at most one
// tracked hub window and one tracked editor window (both deleting themselves on
// close) and the stand-alone player. It answers the hub's and the editor's requests
// (open a project, close it, join a session) after a zero-delay timer, so the
// emitting window finishes its own handler before windows change. It also carries
// the UI snapshot feature (UiSnapshot.h), started from the constructor when
// ORVANE_UI_SNAPSHOT asks for it.
//
// Destroy it before the application context, and that before the QApplication.
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace orvane::editor {
class EditorWindow;
}

namespace orvane::app {

class AppContext;
class HubWindow;
class PlayerWindow;

class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(AppContext& context);
    // Delivers pending deferred deletions, deletes the windows still alive, then the
    // player; a quit still posted when no event loop runs is dropped with them.
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Set under the hub flavour: projects and sessions then open in installed editors.
    void setExternalEditors(bool on) { externalEditors_ = on; }
    bool externalEditors() const { return externalEditors_; }

    // Shows the hub window (made when there is none), refreshed and raised.
    void showHub();
    // Opens the project (descriptor or folder) in a new editor window of this process,
    // records it among the recent projects and closes the hub. An editor window that
    // was tracked before stays open, no longer tracked. False, after logging "cannot
    // open project: <why>", showing the hub and a "Cannot open project" box, when the
    // project does not load.
    bool openEditor(const QString& projectPath);
    // Retires the editor window (hidden now, deleted once the event loop gets to it)
    // and shows the hub. The window's own close check has run before: Close Project
    // and Join Session ask their questions before they request this.
    void closeEditor();

    editor::EditorWindow* editor() const;
    HubWindow* hub() const;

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
    // through the newest installed editor (joinThroughEditor), else in this process
    // (joinSessionAt).
    void joinSession();

    // Joins the session at `address` in this process: leaves the current session and
    // retires the editor, connects under a busy dialog, makes or reuses the session's
    // project copy under "Sessions/" and opens it in an editor window that takes the
    // connection over. A host seen for the first time is confirmed by the user first
    // (and remembered); every failure returns to the hub with its reason.
    void joinSessionAt(const QString& address, const QString& displayName, const QString& password);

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
    // Runs `request` once the event loop is back, after the emitting window's handler.
    void afterEvents(std::function<void()> request);

    AppContext& context_;
    QPointer<HubWindow> hub_;
    QPointer<editor::EditorWindow> editor_;
    std::unique_ptr<PlayerWindow> player_;
    // Editor windows closeEditor scheduled for deletion that may still be alive.
    std::vector<QPointer<QWidget>> retired_;
    bool externalEditors_ = false;
};

} // namespace orvane::app
