#include <orvane/editor/EditorWindow.h>

#include <filesystem>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QUndoGroup>
#include <QUndoStack>

#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/core/Log.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/panels/TimelinePanel.h>
#include <orvane/runtime/GameRun.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/ColliderFit.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/script/GraphTrace.h>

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

void EditorWindow::installPlayHooks() {
    // The history is part of a group only so that it can be switched off while the
    // game runs: its steps describe the edit scene, not the running copy.
    undoGroup_ = new QUndoGroup(this);
    undoGroup_->addStack(&context_.undoStack());
    context_.onComponentAdded = [this](Scene& scene, Entity entity, const ComponentDesc& component) {
        fitAddedCollider(scene, entity, component);
    };
}

void EditorWindow::play() {
    timelinePanel_->setPreview(false);
    mainTabs_->setCurrentIndex(0);
    if (game_) {
        game_->setPaused(false);
        updatePlayState();
        return;
    }
    auto clone = SceneSerializer::clone(*editScene_);
    if (!clone) {
        QMessageBox::critical(this, tr("Cannot start play mode"), QString::fromStdString(clone.error().message));
        return;
    }
    visual::trace::clear();
    visual::trace::setEnabled(true);

    const std::filesystem::path root = project_.rootDir();
    game_ = std::make_unique<GameRun>(std::move(*clone), GameRun::Setup{.projectRoot = root,
                                                                        .saveFile = root / "Saved" / "GameSave.json",
                                                                        .library = gameLibrary_,
                                                                        .input = &viewport_->input(),
                                                                        .logCategory = "Editor"});
    viewportClient_->game = game_.get();
    context_.setScene(&game_->scene(), true);
    updatePlayState();
    log::info("Editor", "play mode started");
}

bool EditorWindow::isPaused() const {
    return game_ && game_->paused();
}

Simulation* EditorWindow::simulation() const {
    return game_ ? &game_->simulation() : nullptr;
}

void EditorWindow::togglePause() {
    if (!game_)
        return;
    game_->setPaused(!game_->paused());
    updatePlayState();
}

void EditorWindow::stop() {
    if (!game_)
        return;
    log::info("Editor", "play mode stopped after {:.2f} s simulated", game_->simulation().simulatedSeconds());
    viewportClient_->game = nullptr;
    // The panels let go of the copy before it goes.
    context_.setScene(editScene_.get(), false);
    game_.reset();
    visual::trace::setEnabled(false);
    visual::trace::clear();
    updatePlayState();
}

bool EditorWindow::prepareToClose() {
    if (!confirmLeaving())
        return false;
    stop();
    return true;
}

void EditorWindow::updatePlayState() {
    const bool playing = game_ != nullptr;
    const bool paused = isPaused();
    playAction_->setEnabled(!playing || paused);
    pauseAction_->setEnabled(playing);
    pauseAction_->setText(paused ? tr("Resume") : tr("Pause"));
    stopAction_->setEnabled(playing);
    // A live session keeps its scene too.
    for (QAction* action : {newSceneAction_, openSceneAction_})
        action->setEnabled(!playing && !inSession());
    saveSceneAsAction_->setEnabled(!playing);

    QUndoStack& history = context_.undoStack();
    history.setActive(!playing);
    undoAction_->setVisible(true);
    redoAction_->setVisible(true);
    undoAction_->setEnabled(!playing && history.canUndo());
    redoAction_->setEnabled(!playing && history.canRedo());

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

void EditorWindow::fitAddedCollider(Scene& scene, Entity entity, const ComponentDesc& component) {
    if (component.key != "Collider")
        return;
    auto& registry = scene.registry();
    auto* collider = registry.tryGet<ColliderComponent>(entity);
    const auto* renderer = registry.tryGet<MeshRendererComponent>(entity);
    if (collider == nullptr || renderer == nullptr)
        return;
    const Aabb* bounds = nullptr;
    if (!renderer->meshAsset.empty()) {
        if (auto mesh = assets_.mesh(renderer->meshAsset))
            bounds = &(*mesh)->data.bounds;
    }
    fitColliderToMesh(*collider, *renderer, bounds);
}

} // namespace orvane::editor
