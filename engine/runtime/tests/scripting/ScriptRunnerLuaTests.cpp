// The runner's Lua behaviours over a real scene and a temporary project.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/script/ScriptRunner.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include "scripting/ScriptScenes.h"
#include "scripting/lua/LuaProject.h"

namespace orvane::test {
namespace {

// Runs Lua behaviours through a ScriptRunner without a game library, covering movement, load
// errors, the time budget, file reloads and a change of project root. Class files are written to a
// temporary project and attached to entities by path, and LuaScene::step then drives the runner.
// Results are read from entity positions, the instance count and the captured log. The mover class
// shifts its entity by one unit per update whatever dt is, so its x coordinate counts the updates
// it has received.
constexpr const char* kMoverClass = R"(
local Mover = Behaviour:extend()
function Mover:update(dt) self:moveBy(vec3(1, 0, 0)) end
return Mover
)";

// Fixture with its own project folder, scene and runner, so the classes loaded by one test cannot
// reach another. The runner is given neither a library nor input.
struct LuaScene {
    LuaScene() { runner.setProjectRoot(folder.path()); }

    // Time is handed over first and advanced afterwards, so the first update runs at 0.0 and later
    // calls continue from where the clock stopped.
    void step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            runner.update(kScriptStep, time);
            time += kScriptStep;
        }
    }

    // Requires a live entity that has a TransformComponent, since the registry is asked for it
    // without a check.
    float x(Entity entity) { return scene.registry().get<TransformComponent>(entity).position.x; }

    // Declared before project and runner, so the folder exists when they take its path and is
    // removed after the runner is gone.
    TempDir folder;
    LuaProject project{folder.path()};
    Scene scene{"lua"};
    ScriptRunner runner{scene, nullptr, nullptr};
    double time = 0.0;
};

TEST(ScriptRunnerLua, RunsLuaBehavioursWithoutAGameLibrary)
{
    LuaScene lua;
    lua.project.write("Scripts/Mover.lua", kMoverClass);
    const Entity mover = addScripted(lua.scene, "mover", "Scripts/Mover.lua");
    lua.step(3);
    EXPECT_EQ(lua.runner.instanceCount(), 1u);
    // Three steps give three moves, so the instance is already updated in the step that creates
    // it.
    EXPECT_EQ(lua.x(mover), 3.0f);
    // No onCollision: contacts pass by.
    const Entity other = lua.scene.createEntity("other");
    lua.runner.dispatchCollisions({{mover, other}});
    lua.step();
    // A missing handler is not a failure: the instance survives the contact and makes its fourth
    // move.
    EXPECT_EQ(lua.runner.instanceCount(), 1u);
    EXPECT_EQ(lua.x(mover), 4.0f);
}

TEST(ScriptRunnerLua, LogsWhatKeepsABehaviourFromRunning)
{
    LuaScene lua;
    // Valid Lua that yields a number where a behaviour table is required.
    lua.project.write("Scripts/Number.lua", "return 1");
    // The newline puts update on the second line of the file, which is where the expected message
    // places the misspelt key.
    lua.project.write("Scripts/Stops.lua", "local B = Behaviour:extend()\n"
                                           "function B:update() self:keyDown('Spcae') end\nreturn B");
    addScripted(lua.scene, "a", "Scripts/Missing.lua");
    addScripted(lua.scene, "b", "../Elsewhere.lua");
    addScripted(lua.scene, "c", "Scripts/Number.lua");
    addScripted(lua.scene, "d", "Scripts/Number.lua");
    addScripted(lua.scene, "e", "Scripts/Stops.lua");
    LogCapture log;
    // The second step would repeat the messages if a failed behaviour were tried again.
    lua.step(2);
    const auto errors = log.texts(LogLevel::Error, "Script");
    const auto has = [&](const std::string& text) {
        return std::any_of(errors.begin(), errors.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("Scripts/Missing.lua (entity 'a'): Scripts/Missing.lua not found"));
    EXPECT_TRUE(has("../Elsewhere.lua (entity 'b'): '../Elsewhere.lua' must be a path inside the project"));
    // c and d share the class: whichever comes first reads it, the other hears it failed.
    EXPECT_TRUE(has("): Scripts/Number.lua must return a behaviour table"));
    EXPECT_TRUE(has("): Scripts/Number.lua failed to load (fix it and save)"));
    EXPECT_TRUE(has("Scripts/Stops.lua.update on 'e' failed: Scripts/Stops.lua:2: unknown key 'Spcae'"));
    // Each once: failures are not retried every step.
    EXPECT_EQ(errors.size(), 5u);
    // Four of them never got an instance; e had one and lost it when its update failed.
    EXPECT_EQ(lua.runner.instanceCount(), 0u);
}

TEST(ScriptRunnerLua, ALoopingClassCostsOneBudgetPerStepHoweverManyInstancesRunIt)
{
    constexpr int kLoopers = 1000;
    LuaScene lua;
    lua.project.write("Scripts/Mover.lua", kMoverClass);
    // Spins from its second update: the first step, which makes and starts every
    // instance, has a budget a loaded machine under a sanitizer keeps to.
    lua.project.write("Scripts/Spin.lua", "local B = Behaviour:extend()\n"
                                          "function B:update()\n"
                                          "  if self.spinning then while true do end end\n"
                                          "  self.spinning = true\n"
                                          "end\nreturn B");
    // One mover is added before the spinning entities and one after, to show that neither is
    // starved by them.
    const Entity first = addScripted(lua.scene, "mover", "Scripts/Mover.lua");
    for (int i = 0; i < kLoopers; ++i) {
        addScripted(lua.scene, "spin" + std::to_string(i), "Scripts/Spin.lua");
    }
    const Entity last = addScripted(lua.scene, "last", "Scripts/Mover.lua");
    // A generous budget for the first step, which has to create, start and update 1002 instances
    // without a timeout.
    lua.runner.setLuaBudget(std::chrono::minutes(1));
    LogCapture log;
    lua.step();
    ASSERT_TRUE(log.texts(LogLevel::Error, "Script").empty());
    ASSERT_EQ(lua.runner.instanceCount(), static_cast<std::size_t>(kLoopers + 2));
    // Lowered just before the step in which the loops begin, so a timeout can only come from them.
    lua.runner.setLuaBudget(std::chrono::milliseconds(100));
    const auto started = std::chrono::steady_clock::now();
    // This step makes self.spinning true at entry, so the first Spin instance to run never leaves
    // its loop by itself.
    lua.step();
    // One budget, not one per instance (that would be 100 s).
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    const auto errors = log.texts(LogLevel::Error, "Script");
    // All 1000 are disabled and logged, but just one of them reports the endless loop. The others
    // fail without spending a budget of their own.
    EXPECT_EQ(errors.size(), static_cast<std::size_t>(kLoopers));
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& line) {
                                return line.find("the script ran for too long (an endless loop?)") != std::string::npos;
                            }),
              1);
    for (const std::string& line : errors) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // It shows that no mover was blamed.
        EXPECT_EQ(line.rfind("Scripts/Spin.lua.update on 'spin", 0), 0u) << line;
    }
    // The instances on either side still ran in that step, and keep running.
    EXPECT_EQ(lua.runner.instanceCount(), 2u);
    lua.step();
    // Three steps, three moves: the movers did not lose the step in which the budget ran out.
    EXPECT_EQ(lua.x(first), 3.0f);
    EXPECT_EQ(lua.x(last), 3.0f);
    // The total is unchanged after another step, so the disabled instances stay silent.
    EXPECT_EQ(log.texts(LogLevel::Error, "Script").size(), static_cast<std::size_t>(kLoopers));
}

TEST(ScriptRunnerLua, InstancesShareTheStepsBudget)
{
    LuaScene lua;
    lua.runner.setLuaBudget(std::chrono::milliseconds(100));
    // Each update is far inside the budget on its own; twenty of them are not.
    lua.project.write("Scripts/Busy.lua", "local B = Behaviour:extend()\n"
                                          "function B:update()\n"
                                          "  local t = os.clock() while os.clock() - t < 0.02 do end\n"
                                          "end\nreturn B");
    // Twenty updates of at least 20 ms come to 400 ms against a budget of 100 ms, so at most about
    // five can finish.
    for (int i = 0; i < 20; ++i) {
        addScripted(lua.scene, "busy" + std::to_string(i), "Scripts/Busy.lua");
    }
    LogCapture log;
    lua.step();
    // Even instances whose own loop had finished are gone: overspending disables the class's
    // instances together, with one error for each.
    EXPECT_EQ(lua.runner.instanceCount(), 0u);
    EXPECT_EQ(log.texts(LogLevel::Error, "Script").size(), 20u);
}

TEST(ScriptRunnerLua, SavingAClassFileRestartsExactlyItsInstances)
{
    LuaScene lua;
    lua.project.write("Scripts/Mover.lua", kMoverClass);
    lua.project.write("Scripts/Other.lua", kMoverClass);
    // A Lua file that no entity uses as its behaviour.
    lua.project.write("Scripts/util/step.lua", "return 1");
    const Entity first = addScripted(lua.scene, "first", "Scripts/Mover.lua");
    const Entity second = addScripted(lua.scene, "second", "Scripts/Mover.lua");
    const Entity other = addScripted(lua.scene, "other", "Scripts/Other.lua");
    lua.step();
    LogCapture log;

    // A module alone restarts nothing.
    lua.project.touch("Scripts/util/step.lua");
    // Long enough for a changed file to be noticed, so the empty log means the module was ignored
    // and not merely unseen.
    lua.step(31);
    EXPECT_TRUE(log.texts(LogLevel::Info, "Script").empty());

    // Same path, but ten units per move in place of one.
    lua.project.write("Scripts/Mover.lua", "local M = Behaviour:extend()\n"
                                           "function M:update() self:moveBy(vec3(10, 0, 0)) end\nreturn M");
    lua.project.touch("Scripts/Mover.lua", 5);
    // Positions are taken here because the entities have already moved for 32 steps, which the
    // checks below must leave out.
    const float otherBefore = lua.x(other);
    const float firstBefore = lua.x(first);
    lua.step(31); // a little over 0.5 simulated seconds
    EXPECT_EQ(log.texts(LogLevel::Info, "Script"),
              (std::vector<std::string>{"reloaded Scripts/Mover.lua (2 instances)"}));
    EXPECT_EQ(lua.runner.instanceCount(), 3u);
    // A lower bound, because the step at which the reload happens decides how many moves are made
    // at the new speed.
    EXPECT_GE(lua.x(first) - firstBefore, 10.0f);
    // Both were restarted in the same step, otherwise one would have made more of the long moves.
    EXPECT_EQ(lua.x(first) - lua.x(second), 0.0f);
    // Exactly one unit for each of the 31 steps: the entity with the other file missed no update
    // during the reload.
    EXPECT_EQ(lua.x(other) - otherBefore, 31.0f);
}

TEST(ScriptRunnerLua, ANewProjectRootBringsLuaBehavioursBackFromThere)
{
    LuaScene lua;
    lua.project.write("Scripts/Mover.lua", kMoverClass);
    const Entity mover = addScripted(lua.scene, "mover", "Scripts/Mover.lua");
    lua.step();
    ASSERT_EQ(lua.runner.instanceCount(), 1u);

    TempDir otherFolder;
    LuaProject otherProject(otherFolder.path());
    // The same relative path in another folder, so the entity's behaviour text stays valid while
    // its meaning changes. The large negative step cannot be mistaken for the first class.
    otherProject.write("Scripts/Mover.lua", "local M = Behaviour:extend()\n"
                                            "function M:update() self:moveBy(vec3(-100, 0, 0)) end\nreturn M");
    lua.runner.setProjectRoot(otherFolder.path());
    // The old instances are dropped by setProjectRoot itself, before another update.
    EXPECT_EQ(lua.runner.instanceCount(), 0u);
    // Made again at the end of the next step, started, then updated from the next.
    lua.step();
    EXPECT_EQ(lua.runner.instanceCount(), 1u);
    // Read after the step that remakes the instance, so the difference covers one update of the
    // new class.
    const float before = lua.x(mover);
    lua.step();
    EXPECT_EQ(lua.x(mover) - before, -100.0f);
}

} // namespace
} // namespace orvane::test
