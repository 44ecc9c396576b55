#pragma once

// The records behind Simulation, in the order they are made; they are destroyed in
// the reverse order, so the behaviour runner goes first and the rest positions last.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include <orvane/runtime/DebugDraw.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/runtime/TimelineSystem.h>
#include <orvane/script/ScriptRunner.h>

#include "MotionPasses.h"

namespace orvane {

class AnimationSystem;
class Localization;
class NavigationWorld;
class PhysicsWorld;
class SaveData;

struct Simulation::Impl {
    Impl(Scene& scene, double step);
    ~Impl();

    // `afterStep`: the previous step of the same advance ran just before this one.
    void step(bool afterStep);
    Result<void> loadScene(const std::filesystem::path& request);

    // Replaces a system (null: none) and hands the runner, when there is one, the new
    // pointer in the same breath, so the runner never keeps a freed one.
    template <typename System>
    void install(std::unique_ptr<System>& slot, std::unique_ptr<System> fresh, void (ScriptRunner::*hand)(System*))
    {
        slot = std::move(fresh);
        if (scripts != nullptr) {
            (scripts.get()->*hand)(slot.get());
        }
    }

    // A navigation world over the scene with the default mesh settings, knowing the
    // project folder.
    std::unique_ptr<NavigationWorld> makeNavigation() const;
    // A physics world when the scene has colliders, knowing the project folder.
    std::unique_ptr<PhysicsWorld> makePhysicsIfNeeded() const;
    // An animation system when the project folder is known and the scene animates.
    std::unique_ptr<AnimationSystem> makeAnimationIfNeeded() const;

    OscillatorRestPositions basePositions;
    Scene& scene;
    double fixedStep;
    double accumulator = 0.0;
    std::uint64_t steps = 0;
    std::uint64_t sceneLoads = 0;
    std::filesystem::path loadedScene;
    bool audioUsesDevice = true;
    std::unique_ptr<SaveData> saveData;
    std::unique_ptr<NavigationWorld> navigation;
    std::unique_ptr<Localization> localization;
    std::unique_ptr<TimelineSystem> timelines;
    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<AudioWorld> audio;
    std::unique_ptr<AnimationSystem> animation;
    std::filesystem::path projectRoot;
    HudCanvas hud;
    DebugDraw debugDraw;
    std::unique_ptr<ScriptRunner> scripts;
    // What navigation and physics moved in the current step; kept for its storage.
    std::vector<Entity> movedSincePass;
    // Timeline sound tracks start their source on the audio world while there is one
    // (and do nothing without one).
    TimelineSystem::SoundStarter startSound;
};

} // namespace orvane
