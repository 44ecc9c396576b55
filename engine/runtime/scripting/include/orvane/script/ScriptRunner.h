#pragma once

// Runs the behaviours of one running scene. Every entity whose ScriptComponent names
// a behaviour gets one instance: a text ending in ".lua" is a Lua script, one ending
// in ".ograph" a visual-script graph, any other text a native class of the script
// module. The runner creates and starts instances, updates them once per fixed step,
// hands them the physics contacts, carries out what behaviours asked for during the
// step (entity removal at its end, scene switch, game menu) and swaps in a rebuilt
// module. Behaviours reach the engine only through the callback table (EngineApi.h),
// whose user data is the runner's context.
//
// A step: update(dt, time) creates the instances on the first call (after
// construction or restart), then updates every instance whose entity is alive, in
// creation order; entities removed during the step stay valid until its end. New
// script components (spawned prefabs, clones) get their instances created and started
// at the end of the step in which they appeared. dispatchCollisions, called after
// the physics step, runs the end-of-step work again.
//
// Lua behaviours run in one sandboxed Lua host (LuaHost.h), made on the first of them
// with the project folder it then keeps. Every 0.5 simulated seconds the class files
// loaded so far are looked at; saving one restarts exactly its instances ("reloaded
// <file> (<n> instances)"), saving only a module restarts nothing.
//
// Failures never stop a step: a behaviour whose creation fails is logged once and not
// retried; one whose start, update or collision fails is logged as
// "<behaviour>.<phase> on '<entity>' failed: <error> - behaviour disabled" and
// released, and the rest keep running. The Lua calls of one update (and of one
// dispatchCollisions) share one time budget: an instance that runs past it disables
// every instance of its class, each logged once, and the rest of the step gets a
// fresh budget. So a looping class costs one budget, however many entities use it. All lines use category "Script" (the project's
// input settings: "Input").
//
// The scene and every service handed in must outlive the runner (or be replaced
// first). Not thread-safe: the thread that steps the simulation uses it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <orvane/runtime/Fwd.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>
#include <orvane/script/Export.h>

namespace orvane {

class InputState;
class ScriptModule;

class ORVANE_SCRIPT_API ScriptRunner {
public:
    enum class Kind { Native = 0, Lua = 1, Graph = 2 };

    // What every engine callback receives as its user data.
    struct Context;

    // No instance is made yet; the first update makes them. The module may be null
    // (then native behaviours are reported and skipped), and so may the input.
    ScriptRunner(Scene& scene, std::shared_ptr<ScriptModule> module, const InputState* input);
    // Destroys every instance through the module that made it, then lets the module go.
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // World services for the callbacks; null means the service is missing.
    void setPhysics(PhysicsWorld* physics);
    void setAudio(AudioWorld* audio);
    void setAnimation(AnimationSystem* animation);
    void setHud(HudCanvas* hud);
    void setDebugDraw(DebugDraw* debugDraw);
    void setSaveData(SaveData* saveData);
    void setNavigation(NavigationWorld* navigation);
    void setLocalization(Localization* localization);
    void setTimelines(TimelineSystem* timelines);
    // The time the Lua calls of one update may take together (5 s by default).
    void setLuaBudget(std::chrono::milliseconds budget);
    // Whether the game menu is open, for behaviours that ask.
    void setMenuOpen(bool open);

    // The project folder: prefabs, scenes and script files resolve below it, and its
    // input settings ("Config/Input.json") become the input actions; unreadable
    // settings are logged ("<error> - using the default input settings", category
    // "Input") and the defaults are used. A different folder drops the Lua host and its
    // instances; Lua behaviours come back at the end of the next step, from there.
    void setProjectRoot(std::filesystem::path root);

    // One fixed step of dt seconds; `time` is the simulated seconds since play began.
    void update(float dt, double time);
    // The pairs of entities that started touching in this step: the first instance on
    // a hears about b, then the first on b about a. Nothing at all for no pairs.
    void dispatchCollisions(const std::vector<std::pair<Entity, Entity>>& contacts);

    // Installs a rebuilt module: every instance is destroyed and made again at once.
    void reload(std::shared_ptr<ScriptModule> module);
    // Destroys every instance and drops pending requests; the next update makes them
    // again for the scene as it is then. Caches (prefabs) are kept.
    void restart();

    // The scene a behaviour asked to switch to (project-relative, forward slashes),
    // empty when none; the request is cleared.
    std::string takeSceneRequest();
    // 1 when a behaviour asked for the game menu, 2 for its settings page, else 0;
    // the request is cleared.
    int takeMenuRequest();

    std::size_t instanceCount() const;

    // Lua for a text of at least 4 characters ending in ".lua", else Graph for one of at
    // least 7 ending in ".ograph", else Native; case-sensitive.
    static Kind kindOf(std::string_view behaviour);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane
