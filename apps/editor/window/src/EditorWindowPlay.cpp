#include <orvane/editor/EditorWindow.h>

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QUndoGroup>
#include <QUndoStack>

#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/core/Log.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/panels/TimelinePanel.h>
#include <orvane/runtime/AudioWorld.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/ColliderFit.h>
#include <orvane/scene/ComponentRegistry.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/ParticleSimulation.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/script/GraphTrace.h>

namespace orvane::editor {

namespace {

constexpr double kPlayStep = 1.0 / 60.0;
// Emitters animate while editing, but a stalled frame must not burst them.
constexpr float kLongestEditParticleStep = 0.1f;

struct PlayLook {
    const char* badge;
    const char* badgeColour;
    const char* frameColour;
};

} // namespace

void EditorWindow::installPlayHooks() {
    // The history is part of a group only so that it can be switched off while the
    // game runs: its steps describe the edit scene, not the running copy.
    undoGroup_ = new QUndoGroup(this);
    undoGroup_->addStack(&context_.undoStack());
    viewportClient_->onTick = [this](float dt) { advanceFrame(dt); };
    context_.onComponentAdded = [this](Scene& scene, Entity entity, const ComponentDesc& component) {
        fitAddedCollider(scene, entity, component);
    };
}

void EditorWindow::play() {
    timelinePanel_->setPreview(false);
    mainTabs_->setCurrentIndex(0);
    if (simulation_) {
        paused_ = false;
        if (AudioWorld* audio = simulation_->audio())
            audio->setPaused(false);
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

    playScene_ = std::move(*clone);
    simulation_ = std::make_unique<Simulation>(*playScene_, kPlayStep);
    const std::filesystem::path root = project_.rootDir();
    simulation_->setProjectRoot(root);
    simulation_->setSaveFile(root / "Saved" / "GameSave.json");
    if (AudioWorld::sceneHasAudio(*playScene_)) {
        if (auto audio = AudioWorld::create(*playScene_, AudioWorld::Options{root, true}))
            simulation_->setAudio(std::move(*audio));
        else
            log::warn("Editor", "{} - playing without sound", audio.error().message);
    }
    simulation_->setScripts(gameLibrary_, &viewport_->input());
    viewportClient_->hud = &simulation_->hud();
    viewportClient_->debugDraw = &simulation_->debugDraw();

    paused_ = false;
    context_.setScene(playScene_.get(), true);
    updatePlayState();
    log::info("Editor", "play mode started");
}

void EditorWindow::togglePause() {
    if (!simulation_)
        return;
    paused_ = !paused_;
    if (AudioWorld* audio = simulation_->audio())
        audio->setPaused(paused_);
    updatePlayState();
}

void EditorWindow::stop() {
    if (!simulation_)
        return;
    log::info("Editor", "play mode stopped after {:.2f} s simulated", simulation_->simulatedSeconds());
    viewportClient_->hud = nullptr;
    viewportClient_->debugDraw = nullptr;
    simulation_.reset();
    visual::trace::setEnabled(false);
    visual::trace::clear();
    // The panels let go of the copy before it goes.
    context_.setScene(editScene_.get(), false);
    playScene_.reset();
    paused_ = false;
    updatePlayState();
}

bool EditorWindow::prepareToClose() {
    if (!confirmLeaving())
        return false;
    stop();
    return true;
}

void EditorWindow::updatePlayState() {
    const bool playing = simulation_ != nullptr;
    playAction_->setEnabled(!playing || paused_);
    pauseAction_->setEnabled(playing);
    pauseAction_->setText(paused_ ? tr("Resume") : tr("Pause"));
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

    static constexpr PlayLook kEditing{"EDITING", "#7c8494", "#121316"};
    static constexpr PlayLook kPlaying{"PLAYING", "#5fcf8a", "#5fcf8a"};
    static constexpr PlayLook kPaused{"PAUSED", "#e8b84a", "#e8b84a"};
    const PlayLook& look = !playing ? kEditing : paused_ ? kPaused : kPlaying;
    playStateLabel_->setText(QString::fromLatin1(look.badge));
    playStateLabel_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 8pt; letter-spacing: 1.2px;"
                                                  "border: 1px solid %1; border-radius: 9px; padding: 2px 9px;")
                                       .arg(QLatin1String(look.badgeColour)));
    viewportFrame_->setStyleSheet(
        QStringLiteral("#viewportFrame { background: %1; }").arg(QLatin1String(look.frameColour)));
}

void EditorWindow::advanceFrame(float dt) {
    if (simulation_ && !paused_) {
        const std::size_t loads = simulation_->sceneLoads();
        simulation_->advance(dt);
        if (simulation_->sceneLoads() != loads) {
            // A behaviour replaced the running scene's contents: the panels start over.
            context_.setScene(playScene_.get(), true);
            log::info("Editor", "play mode: now in {}", simulation_->loadedScene().generic_string());
        }
    }
    if (!simulation_ && editScene_) {
        const auto* emitters = editScene_->registry().storage<ParticleEmitterComponent>();
        if (emitters != nullptr && !emitters->empty())
            updateParticles(*editScene_, std::min(dt, kLongestEditParticleStep));
    }

    const float ratio = float(viewport_->devicePixelRatio());
    const glm::vec2 size(float(viewport_->width()) * ratio, float(viewport_->height()) * ratio);
    viewportClient_->devicePixelRatio = ratio;
    viewportClient_->viewportSize = size;
    if (!simulation_)
        return;
    HudCanvas& hud = simulation_->hud();
    hud.width = size.x;
    hud.height = size.y;
    hud.scale = ratio;
    if (AudioWorld* audio = simulation_->audio())
        audio->setListenerFromView(viewportClient_->viewportCamera(1.0f).view);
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
