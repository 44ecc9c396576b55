#include "PlayMode.h"

#include <utility>

#include <QAction>
#include <QMessageBox>
#include <QUndoGroup>
#include <QUndoStack>
#include <QMainWindow>

#include <orvane/appcommon/PlainText.h>
#include <orvane/core/Log.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/project/Project.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/runtime/GameRun.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/script/GraphTrace.h>

#include "WindowActions.h"

namespace orvane::editor {

PlayMode::PlayMode(const WindowContext& where, Sources sources)
    : QObject(&where.window),
      window_(where.window),
      context_(where.context),
      client_(where.client),
      projectRoot_(where.project.rootDir()),
      sources_(std::move(sources))
{
    // The history is part of a group only so that it can be switched off while the
    // game runs.
    undoGroup_ = new QUndoGroup(this);
    undoGroup_->addStack(&context_.undoStack());
    context_.undoStack().setActive(true);
}

PlayMode::~PlayMode()
{
    // The trace switch is the whole process's.
    stop();
}

void PlayMode::registerActions(WindowActions& actions)
{
    playAction_ = actions.add({.id = "play.play",
                               .text = tr("Play"),
                               .icon = "play",
                               .keys = QKeySequence(tr("F5")),
                               .menu = "play",
                               .handler = [this] { play(); },
                               .shortcutContext = Qt::ApplicationShortcut});
    pauseAction_ = actions.add({.id = "play.pause",
                                .text = tr("Pause"),
                                .icon = "pause",
                                .keys = QKeySequence(tr("F6")),
                                .menu = "play",
                                .handler = [this] { togglePause(); },
                                .shortcutContext = Qt::ApplicationShortcut});
    stopAction_ = actions.add({.id = "play.stop",
                               .text = tr("Stop"),
                               .icon = "stop",
                               .keys = QKeySequence(tr("Shift+F5")),
                               .menu = "play",
                               .handler = [this] { stop(); },
                               .shortcutContext = Qt::ApplicationShortcut});
    updateActions();
}

void PlayMode::play()
{
    // An edit a panel still holds belongs to the scene it was made on, not to the copy
    // about to be taken of it.
    context_.finishPendingEdits();
    if (sources_.beforePlay) {
        sources_.beforePlay();
    }
    if (game_) {
        game_->setPaused(false);
        changed();
        return;
    }
    auto clone = SceneSerializer::clone(*sources_.editScene());
    if (!clone) {
        app::showPlainMessage(&window_, QMessageBox::Critical, tr("Cannot start play mode"),
                              QString::fromStdString(clone.error().message));
        return;
    }
    visual::trace::clear();
    visual::trace::setEnabled(true);

    game_ = std::make_unique<GameRun>(std::move(*clone),
                                      GameRun::Setup{.projectRoot = projectRoot_,
                                                     .saveRoot = projectRoot_,
                                                     .saveFile = std::filesystem::path("Saved") / "GameSave.json",
                                                     .library = sources_.library(),
                                                     .input = sources_.input(),
                                                     .logCategory = "Editor"});
    client_.game = game_.get();
    context_.setScene(&game_->scene(), true);
    changed();
    log::info("Editor", "play mode started");
}

bool PlayMode::isPaused() const
{
    return game_ && game_->paused();
}

Simulation* PlayMode::simulation() const
{
    return game_ ? &game_->simulation() : nullptr;
}

void PlayMode::togglePause()
{
    if (!game_) {
        return;
    }
    game_->setPaused(!game_->paused());
    changed();
}

void PlayMode::stop()
{
    if (!game_) {
        return;
    }
    // One made on the running copy stays there, never reaching the edit scene.
    context_.finishPendingEdits();
    log::info("Editor", "play mode stopped after {:.2f} s simulated", game_->simulation().simulatedSeconds());
    client_.game = nullptr;
    // The panels let go of the copy before it goes.
    context_.setScene(sources_.editScene(), false);
    game_.reset();
    visual::trace::setEnabled(false);
    visual::trace::clear();
    changed();
}

bool PlayMode::swapLibrary(std::shared_ptr<ScriptModule> library)
{
    if (!game_) {
        return false;
    }
    // The running game destroys its instances before it lets go of the old library,
    // whose code they run; then it makes them again from the new one.
    game_->setLibrary(std::move(library));
    return true;
}

void PlayMode::changed()
{
    updateActions();
    context_.undoStack().setActive(!isPlaying());
    emit stateChanged();
}

void PlayMode::updateActions()
{
    if (playAction_ == nullptr) {
        return;
    }
    const bool playing = isPlaying();
    const bool paused = isPaused();
    playAction_->setEnabled(!playing || paused);
    pauseAction_->setEnabled(playing);
    pauseAction_->setText(paused ? tr("Resume") : tr("Pause"));
    stopAction_->setEnabled(playing);
}

} // namespace orvane::editor
