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
