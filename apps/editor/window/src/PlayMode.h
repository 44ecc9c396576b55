#pragma once

// Play mode: the game runs on a copy of the edit scene, which stays as it was, and
// the editing model and the viewport client show the copy until Stop. Play while
// paused resumes; Stop drops the copy and shows the edit scene again, and does nothing
// while editing. While the game runs the edit history is switched off (its steps
// describe the edit scene, not the copy) and the graph trace records. Play and Stop
// first let the panels finish what the user typed, on the scene it was typed on. A
// scene that cannot be copied is a message box at the window and play mode does not
// start.
// Registers Play, Pause and Stop (menu "play"); stateChanged follows every change.
// Main thread only.

#include <filesystem>
#include <functional>
#include <memory>

#include <QObject>

#include <orvane/editor/Export.h>

#include "WindowContext.h"

class QAction;
class QUndoGroup;
class QWidget;

namespace orvane {
class GameRun;
class Scene;
class ScriptModule;
class Simulation;
struct InputState;
}// namespace orvane

namespace orvane::editor {

class EditorContext;
class EditorViewportClient;
class WindowActions;

class ORVANE_EDITOR_API PlayMode : public QObject {
    Q_OBJECT

public:
    // What a start reads at that moment: the scene to copy (never null while the
    // window lives), the game library (null: none) and the input the behaviours read.
    struct Sources {
        std::function<Scene*()> editScene;
        std::function<std::shared_ptr<ScriptModule>()> library;
        std::function<const InputState*()> input;
        // Called before a start, so the window shows the scene.
        std::function<void()> beforePlay;
    };

    PlayMode(const WindowContext& where, Sources sources);
    ~PlayMode() override;

    void registerActions(WindowActions& actions);

    void play();
    void togglePause();
    void stop();
    bool isPlaying() const { return game_ != nullptr; }
    bool isPaused() const;
    // The running game; null while editing.
    Simulation* simulation() const;
    // The running game's behaviours are made again from `library`; false while editing.
    bool swapLibrary(std::shared_ptr<ScriptModule> library);

signals:
    void stateChanged();

private:
    void changed();
    void updateActions();

    QWidget& window_;
    EditorContext& context_;
    EditorViewportClient& client_;
    std::filesystem::path projectRoot_;
    Sources sources_;
    QUndoGroup* undoGroup_ = nullptr; // holds the edit history, so it can be made inactive
    std::unique_ptr<GameRun> game_;
    QAction* playAction_ = nullptr;
    QAction* pauseAction_ = nullptr;
    QAction* stopAction_ = nullptr;
};

} // namespace orvane::editor
