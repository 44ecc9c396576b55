#pragma once

// The running game of one scene. The simulation advances its scene in fixed steps
// and owns every game system that works on it: the behaviour runner, physics,
// navigation, timelines, animation, audio, save data, localisation, the HUD canvas
// and the debug-draw lists. It never owns the scene: it changes entities in place,
// and a scene switch that a behaviour asks for replaces the contents of that same
// scene object, which stays the one its owner draws.
//
// One step runs, in this order: the behaviours (after the HUD and debug lists are
// cleared, when there is a runner), rotators, oscillators, timelines, animation,
// world transforms, the physics world's creation when colliders appeared, navigation,
// physics followed by world transforms and the contact callbacks, the save-data
// flush, particles, audio, and last the scene switch a behaviour asked for.
//
// The runner always holds the systems that exist right now: each time a system is
// made, replaced or destroyed the runner is handed the new one or null at once, so
// behaviours never reach a freed system, also when a scene switch fails half-way.
//
// Failures: a scene switch that cannot happen is an Error ("loadScene: <path> is not
// inside the project", "loadScene <path>: <reason>"); during a step it is logged on
// category "Simulation" and the current scene goes on. An audio world that cannot be
// made again after a switch is a warning ("<reason> - no sound in <path>"). Nothing
// throws. Not thread-safe: the thread that owns the scene (the main thread) makes
// every call; the scene must outlive the simulation.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include <orvane/core/Error.h>
#include <orvane/runtime/Export.h>
#include <orvane/runtime/Fwd.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

class InputState;
class ScriptModule;

class ORVANE_RUNTIME_API Simulation {
public:
    // At most this many steps run per advance call.
    static constexpr int kMaxStepsPerAdvance = 8;

    // `step` seconds per fixed step; anything but a positive finite number means
    // 1/60 s. A physics world is made at once when the scene has colliders.
    Simulation(Scene& scene, double step);
    // The behaviour runner goes first, while every system it uses still exists.
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Adds the elapsed time (clamped to 0..8 steps; negative or NaN counts as 0) and
    // runs the fixed steps it allows, at most 8; returns how many ran. What the cap
    // leaves is used by later calls.
    int advance(double elapsed);
    // Exactly one fixed step.
    void step();

    // Switches to a scene file below the project folder (a project-relative path).
    // Called by step when a behaviour asked for a scene; owners do not call it.
    Result<void> loadScene(const std::filesystem::path& scene);

    // What the owner hands in, in any order; each goes at once to whatever exists.
    // The project folder: behaviours, physics, navigation, localisation tables,
    // timelines and animation resolve their files below it.
    void setProjectRoot(std::filesystem::path root);
    // A new save store over `file`, relative to `root`, whose folders below the root
    // are opened without following links (SaveData); the previous store writes what
    // it holds first.
    void setSaveFile(std::filesystem::path root, std::filesystem::path file);
    // With a runner, installs the rebuilt library (the input stays as it was);
    // without one, makes a runner when a library is given or the scene has a script
    // component.
    void setScripts(std::shared_ptr<ScriptModule> library, const InputState* input);
    // Takes the audio world (null: none), destroying the previous one.
    void setAudio(std::unique_ptr<AudioWorld> audio);

    // Whether the game menu is open, for behaviours that ask; nothing without a runner.
    void setGameMenuOpen(bool open);
    // The game menu a behaviour asked for since the last call, then cleared: 0 none,
    // 1 its main page, 2 its settings page. 0 without a runner.
    int takeGameMenuRequest();

    // Live behaviour instances; 0 without a runner.
    std::size_t scriptInstances() const;
    // Steps since construction or the last scene switch, times the step length.
    double simulatedSeconds() const;

    double fixedStep() const;
    // Successful scene switches; owners watch it to notice one.
    std::size_t sceneLoads() const;
    // The project-relative path, in normal form, of the last scene switched to; empty
    // before the first switch.
    const std::filesystem::path& loadedScene() const;
    HudCanvas& hud();
    DebugDraw& debugDraw();
    // Null while there is no audio world.
    AudioWorld* audio();
    Localization& localization();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane
