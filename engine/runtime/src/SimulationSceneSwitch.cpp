// Switching the running scene to another scene file of the project: the scene object
// stays (its owner keeps drawing it), its contents and the systems built on them are
// replaced.

#include <utility>

#include <nlohmann/json.hpp>

#include <orvane/core/Log.h>
#include <orvane/runtime/AnimationSystem.h>
#include <orvane/runtime/AudioWorld.h>
#include <orvane/runtime/NavigationWorld.h>
#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/script/ScriptRunner.h>

#include "SimulationImpl.h"

namespace orvane {

namespace {

bool staysInsideProject(const std::filesystem::path& normal)
{
    return !normal.empty() && !normal.has_root_path() && *normal.begin() != "..";
}

} // namespace

Result<void> Simulation::Impl::loadScene(const std::filesystem::path& request)
{
    const std::filesystem::path normal = request.lexically_normal();
    if (!staysInsideProject(normal)) {
        return makeError("loadScene: {} is not inside the project", request.generic_string());
    }
    const std::string shown = normal.generic_string();
    auto loaded = SceneSerializer::load(projectRoot / normal);
    if (!loaded) {
        return makeError("loadScene {}: {}", shown, loaded.error().message);
    }

    // The old scene's state goes; every system the runner holds is replaced by null
    // or its successor as it goes, so a failure below leaves no freed system behind.
    if (scripts != nullptr) {
        scripts->restart();
    }
    install(physics, {}, &ScriptRunner::setPhysics);
    install(animation, {}, &ScriptRunner::setAnimation);
    const bool hadAudio = audio != nullptr;
    install(audio, {}, &ScriptRunner::setAudio);
    basePositions.clear();
    hud.clear();
    debugDraw.clear();
    install(navigation, makeNavigation(), &ScriptRunner::setNavigation);
    install(timelines, std::make_unique<TimelineSystem>(scene, projectRoot), &ScriptRunner::setTimelines);

    const nlohmann::json document = SceneSerializer::toJson(**loaded);
    loaded->reset();
    if (auto filled = SceneSerializer::loadInto(scene, document); !filled) {
        return makeError("loadScene {}: {}", shown, filled.error().message);
    }

    scene.updateWorldTransforms();
    install(physics, makePhysicsIfNeeded(), &ScriptRunner::setPhysics);
    install(animation, makeAnimationIfNeeded(), &ScriptRunner::setAnimation);
    if (hadAudio || AudioWorld::sceneHasAudio(scene)) {
        auto made = AudioWorld::create(scene, AudioWorld::Options{projectRoot, audioUsesDevice});
        if (made) {
            install(audio, std::move(*made), &ScriptRunner::setAudio);
        } else {
            log::warn("Simulation", "{} - no sound in {}", made.error().message, shown);
        }
    }

    steps = 0;
    accumulator = 0.0;
    loadedScene = normal;
    ++sceneLoads;
    log::info("Simulation", "loaded scene {}", shown);
    return {};
}

} // namespace orvane
