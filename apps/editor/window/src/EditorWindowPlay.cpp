#include <orvane/editor/EditorWindow.h>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QUndoStack>

#include <orvane/appcommon/Theme.h>

#include "PlayMode.h"
#include "WindowActions.h"

namespace orvane::editor {

namespace {

// The badge's text and the state the style sheet keys the badge's and the viewport
// frame's colours on.
struct PlayLook {
    const char* badge;
    const char* state;
};
constexpr char kPlayStateProperty[] = "playState";

} // namespace

void EditorWindow::play()
{
    playMode_->play();
}

void EditorWindow::togglePause()
{
    playMode_->togglePause();
}

void EditorWindow::stop()
{
    playMode_->stop();
}

bool EditorWindow::isPlaying() const
{
    return playMode_->isPlaying();
}

bool EditorWindow::isPaused() const
{
    return playMode_->isPaused();
}

Simulation* EditorWindow::simulation() const
{
    return playMode_->simulation();
}

bool EditorWindow::prepareToClose()
{
    if (!confirmLeaving()) {
        return false;
    }
    stop();
    return true;
}

// What the window shows of play mode: its scene commands, the edit history's and the
// badge's and viewport frame's state.
void EditorWindow::updatePlayState()
{
    const bool playing = isPlaying();
    const bool paused = isPaused();
    // A live session keeps its scene too.
    for (const char* id : {"scene.new", "scene.open"}) {
        actions_->find(id)->setEnabled(!playing && !inSession());
    }
    actions_->find("scene.saveAs")->setEnabled(!playing);

    const QUndoStack& history = context_.undoStack();
    QAction* undo = actions_->find("edit.undo");
    QAction* redo = actions_->find("edit.redo");
    undo->setVisible(true);
    redo->setVisible(true);
    undo->setEnabled(!playing && history.canUndo());
    redo->setEnabled(!playing && history.canRedo());

    static constexpr PlayLook kEditing{"EDITING", "editing"};
    static constexpr PlayLook kPlaying{"PLAYING", "playing"};
    static constexpr PlayLook kPaused{"PAUSED", "paused"};
    const PlayLook& look = !playing ? kEditing : paused ? kPaused : kPlaying;
    playStateLabel_->setText(QString::fromLatin1(look.badge));
    // The style sheet colours the badge and the viewport's frame by this state.
    for (QWidget* widget : {static_cast<QWidget*>(playStateLabel_), static_cast<QWidget*>(viewportFrame_)}) {
        widget->setProperty(kPlayStateProperty, QString::fromLatin1(look.state));
        app::theme::repolish(*widget);
    }
}

} // namespace orvane::editor
