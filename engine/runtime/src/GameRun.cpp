/*
 * Owns the scene being played and the simulation built over it, and turns drawn frames into
 * simulated time. Each frame first fits the HUD to the image, then lets the simulation run the
 * fixed steps that the elapsed time pays for. Pausing holds back the steps and the sound; a scene
 * switch keeps the same scene object and shows as a changed load count.
 */
#include <orvane/runtime/GameRun.h>

#include <utility>

#include <orvane/core/Log.h>
#include <orvane/runtime/AudioWorld.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/Scene.h>

namespace orvane {

namespace {

constexpr double kGameStep = 1.0 / 60.0;

} // namespace

GameRun::GameRun(std::unique_ptr<Scene> scene, Setup setup) : scene_(std::move(scene)), input_(setup.input)
{
    // The physics world is made from the world transforms as they are now.
    scene_->updateWorldTransforms();
    simulation_ = std::make_unique<Simulation>(*scene_, kGameStep);
    simulation_->setProjectRoot(setup.projectRoot);
    simulation_->setSaveFile(std::move(setup.saveRoot), std::move(setup.saveFile));
    if (AudioWorld::sceneHasAudio(*scene_)) {
        if (auto audio = AudioWorld::create(*scene_, AudioWorld::Options{setup.projectRoot, setup.soundDevice})) {
            simulation_->setAudio(std::move(*audio));
        } else {
            log::warn(setup.logCategory, "{} - playing without sound", audio.error().message);
        }
    }
    // Set last, so a script runner made here starts with the save data and audio already in place.
    simulation_->setScripts(std::move(setup.library), input_);
}

GameRun::~GameRun() = default;

bool GameRun::frame(float dt, glm::vec2 pixels, float pixelRatio)
{
    // Behaviours lay out their HUD for the image this frame draws.
    HudCanvas& hud = simulation_->hud();
    hud.width = pixels.x;
    hud.height = pixels.y;
    hud.scale = pixelRatio;
    if (paused_) {
        // The elapsed time is dropped, not stored, so resuming runs no burst of catch-up steps.
        return false;
    }
    const std::size_t loads = simulation_->sceneLoads();
    simulation_->advance(dt);
    return simulation_->sceneLoads() != loads;
}

void GameRun::placeListener(const glm::mat4& view)
{
    if (AudioWorld* audio = simulation_->audio()) {
        audio->setListenerFromView(view);
    }
}

void GameRun::setPaused(bool paused)
{
    paused_ = paused;
    if (AudioWorld* audio = simulation_->audio()) {
        audio->setPaused(paused);
    }
}

void GameRun::setLibrary(std::shared_ptr<ScriptModule> library)
{
    simulation_->setScripts(std::move(library), input_);
}

} // namespace orvane
