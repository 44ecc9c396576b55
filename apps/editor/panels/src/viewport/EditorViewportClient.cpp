#include <orvane/panels/EditorViewportClient.h>

#include <algorithm>

#include <QWindow>

#include <glm/geometric.hpp>

#include <orvane/core/Log.h>
#include <orvane/core/MathUtils.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/render/OverlayBuilder.h>
#include <orvane/runtime/GameRun.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/ParticleSimulation.h>
#include <orvane/scene/Picking.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "viewport/SceneIcons.h"
#include "viewport/ViewportShapes.h"

namespace orvane::editor {
namespace {

// Emitters animate while editing, but a stalled frame must not burst them.
constexpr float kLongestEditParticleStep = 0.1f;

} // namespace

EditorViewportClient::EditorViewportClient(EditorContext& context)
    : context_(context),
      icons_(std::make_unique<SceneIcons>(40.0f))
{
    camera_.setPosition({0.0f, 3.0f, 8.0f});
    camera_.keyboardWithoutMouse = true;
    camera_.lookAt({0.0f, 0.5f, 0.0f});
}

EditorViewportClient::~EditorViewportClient() = default;

bool EditorViewportClient::lookingThroughSceneCamera() const
{
    const Scene* scene = context_.scene();
    return context_.isPlaying() && lookThroughSceneCamera && scene != nullptr && !isNull(scene->primaryCamera());
}

void EditorViewportClient::viewportTick(float dt, const InputState& input, bool /*active*/)
{
    const bool lookingThrough = lookingThroughSceneCamera();
    if (!lookingThrough) {
        camera_.update(input, dt);
    }
    measureSurface();
    if (game != nullptr) {
        runGame(dt);
    } else {
        animateEditedParticles(dt);
    }
    Scene* scene = context_.scene();
    if (scene != nullptr) {
        scene->updateWorldTransforms();
    }

    overlay_.vertices.clear();
    if (scene != nullptr && !remoteMarkers.empty() && !lookingThrough) {
        drawMarkers(*scene);
    }

    sprites_.sprites.clear();
    const bool editing = !context_.isPlaying();
    if (scene != nullptr && showSceneIcons && editing) {
        selectedEntities_.clear();
        for (const Uuid id : context_.selection()) {
            selectedEntities_.push_back(scene->findByUuid(id));
        }
        icons_->build(*scene, camera_.position(), selectedEntities_, devicePixelRatio, sprites_);
    }

    const Entity primary = context_.selectedEntity();
    if (scene != nullptr && editing && scene->isValid(primary)) {
        drawSelectionShapes(*scene, primary);
        gizmo_.build(*scene, primary, camera_.view(lastAspect_), overlay_);
    }
}

void EditorViewportClient::measureSurface()
{
    if (surface == nullptr) {
        return;
    }
    devicePixelRatio = static_cast<float>(surface->devicePixelRatio());
    viewportSize =
        glm::vec2(static_cast<float>(surface->width()), static_cast<float>(surface->height())) * devicePixelRatio;
}

void EditorViewportClient::runGame(float dt)
{
    if (game->frame(dt, viewportSize, devicePixelRatio)) {
        // A behaviour replaced the running scene's contents: the panels start over.
        context_.setScene(&game->scene(), true);
        log::info("Editor", "play mode: now in {}", game->simulation().loadedScene().generic_string());
    }
    game->placeListener(viewportCamera(1.0f).view);
}

void EditorViewportClient::animateEditedParticles(float dt)
{
    Scene* scene = context_.scene();
    if (scene == nullptr) {
        return;
    }
    const auto* emitters = scene->registry().storage<ParticleEmitterComponent>();
    if (emitters != nullptr && !emitters->empty()) {
        updateParticles(*scene, std::min(dt, kLongestEditParticleStep));
    }
}

void EditorViewportClient::drawSelectionShapes(const Scene& scene, Entity entity)
{
    const Registry& registry = scene.registry();
    const LightComponent* light = registry.tryGet<LightComponent>(entity);
    const ColliderComponent* collider = registry.tryGet<ColliderComponent>(entity);
    if (light == nullptr && collider == nullptr) {
        return;
    }
    render::OverlayBuilder builder(overlay_, camera_.forward());
    const glm::mat4 world = scene.worldMatrix(entity);
    if (light != nullptr) {
        drawLightShape(builder, *light, world, camera_.position());
    }
    if (collider != nullptr) {
        drawColliderShape(builder, *collider, world, camera_.position());
    }
}

void EditorViewportClient::drawMarkers(const Scene& scene)
{
    render::OverlayBuilder builder(overlay_, camera_.forward());
    for (const RemoteMarker& marker : remoteMarkers) {
        if (!isFinite(marker.cameraPosition) || !isFinite(marker.cameraForward) || !isFinite(marker.color)) {
            continue;
        }
        const Entity selected = scene.findByUuid(marker.selected);
        if (scene.isValid(selected)) {
            const Aabb bounds = localBounds(scene, selected, assets).value_or(Aabb{glm::vec3(-0.5f), glm::vec3(0.5f)});
            drawMarkerSelection(builder, bounds, scene.worldMatrix(selected), marker.color, camera_.position());
        }
        if (marker.cameraKnown && glm::length(marker.cameraPosition - camera_.position()) >= 0.3f) {
            drawMarkerCamera(builder, marker.cameraPosition, marker.cameraForward, marker.color, camera_.position());
        }
    }
}

const Scene* EditorViewportClient::viewportScene() const
{
    return context_.scene();
}

CameraView EditorViewportClient::viewportCamera(float aspect) const
{
    lastAspect_ = aspect;
    if (lookingThroughSceneCamera()) {
        return sceneCameraView(*context_.scene(), aspect);
    }
    return camera_.view(aspect);
}

render::RenderSettings EditorViewportClient::viewportSettings() const
{
    render::RenderSettings settings;
    const bool playing = context_.isPlaying();
    settings.showGrid = showGrid && !lookingThroughSceneCamera();
    const Scene* scene = context_.scene();
    if (!playing && scene != nullptr) {
        settings.highlightEntity = context_.selectedEntity();
        const std::vector<Uuid>& selection = context_.selection();
        if (selection.size() >= 2) {
            for (const Uuid id : selection) {
                const Entity entity = scene->findByUuid(id);
                if (id != context_.selectedUuid() && scene->isValid(entity)) {
                    settings.highlightEntities.push_back(entity);
                }
            }
        }
    }
    if (!overlay_.empty()) {
        settings.overlay = &overlay_;
    }
    if (!sprites_.empty()) {
        settings.sprites = &sprites_;
    }
    if (playing && game != nullptr) {
        settings.hud = &game->simulation().hud();
        settings.debugDraw = &game->simulation().debugDraw();
    }
    settings.assets = assets;
    return settings;
}

void EditorViewportClient::frameEntity(Entity entity)
{
    const Scene* scene = context_.scene();
    if (scene == nullptr || !scene->isValid(entity)) {
        return;
    }
    const glm::mat4 world = scene->worldMatrix(entity);
    const glm::vec3 target(world[3]);
    const float extent = std::max(
        {glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])), glm::length(glm::vec3(world[2])), 0.5f});
    const float distance = std::clamp(extent * 2.5f, 1.5f, 200.0f);
    camera_.setPosition(target - camera_.forward() * distance);
    camera_.lookAt(target);
}

void EditorViewportClient::frameSelection()
{
    frameEntity(context_.selectedEntity());
}

Ray EditorViewportClient::rayAt(glm::vec2 point) const
{
    return rayFromNdc(viewportCamera(lastAspect_), point);
}

bool EditorViewportClient::viewportAcceptsDrop(const QList<QUrl>& urls)
{
    return acceptsDrop && acceptsDrop(urls);
}

void EditorViewportClient::viewportDropped(const QList<QUrl>& urls, glm::vec2 point)
{
    if (onDropped) {
        onDropped(urls, point);
    }
}

bool EditorViewportClient::viewportKeyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    return onKeyPressed && onKeyPressed(key, modifiers);
}

} // namespace orvane::editor
