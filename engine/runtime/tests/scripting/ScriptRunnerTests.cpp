/*
 * Checks the life cycle of native behaviours: creation order, start, update, collisions, failures,
 * reload, restart and destruction, along with input settings and the choice of behaviour kind.
 * TestBehaviours supplies a module whose callbacks the tests replace with lambdas; it records the
 * calls in order and keeps count of live instances. A test fills a scene with addScripted, builds
 * a runner over that scene and module, and calls update or dispatchCollisions with explicit times.
 * Expected orders come from scriptOrder and not from the order in which entities were added. Scene
 * and behaviours are declared before the runner, which still calls into them while it is
 * destroyed.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/input/InputState.h>
#include <orvane/script/ScriptRunner.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include "scripting/ScriptScenes.h"
#include "scripting/TestBehaviours.h"

namespace orvane::test {
namespace {

using Class = TestBehaviours::Class;
using Instance = TestBehaviours::Instance;

// Expected update order for two steps: {1, 2} becomes {1, 2, 1, 2}, not {1, 1, 2, 2}, because one
// step visits the whole scene before the next begins. The second insert copies from order and not
// from repeated, whose iterators could be invalidated as it grows.
std::vector<std::uint64_t> twice(std::vector<std::uint64_t> order)
{
    std::vector<std::uint64_t> repeated = order;
    repeated.insert(repeated.end(), order.begin(), order.end());
    return repeated;
}

TEST(ScriptRunner, StartsOnTheFirstUpdateThenUpdatesInTheScriptViewOrder)
{
    Scene scene("runner");
    for (const char* name : {"a", "b", "c"}) {
        addScripted(scene, name, "Mover");
    }
    TestBehaviours behaviours({{.name = "Mover"}});
    ScriptRunner runner(scene, behaviours.module, nullptr);
    // Constructing the runner touches nothing in the scene; instances appear with the first
    // update.
    EXPECT_EQ(runner.instanceCount(), 0u);
    EXPECT_TRUE(behaviours.calls.empty());

    runner.update(kScriptStep, 0.0);
    runner.update(kScriptStep, kScriptStep);

    // Asked of the scene, since the order of its script view need not be a, b, c.
    const auto order = scriptOrder(scene);
    EXPECT_EQ(behaviours.entities("create"), order);
    EXPECT_EQ(behaviours.entities("start"), order);
    // Two updates for each entity although there were two steps in total, so the step that starts
    // an instance updates it as well.
    EXPECT_EQ(behaviours.entities("update"), twice(order));
    EXPECT_EQ(runner.instanceCount(), 3u);
    // Every start of the first step comes before its first update.
    const auto firstUpdate = std::find_if(behaviours.calls.begin(), behaviours.calls.end(),
                                          [](const BehaviourCall& call) { return call.phase == "update"; });
    // Searching from the first update onwards finds no start, so the starts form a phase of their
    // own and are not mixed with the updates.
    EXPECT_TRUE(std::none_of(firstUpdate, behaviours.calls.end(),
                             [](const BehaviourCall& call) { return call.phase == "start"; }));
}

TEST(ScriptRunner, AFailingPhaseDisablesOnlyThatInstance)
{
    // One row per phase that fails. Phase is the name used in the log, where a collision is called
    // "onCollision", while the recorded call is named "collision".
    struct Case {
        const char* phase;
        bool start;
        bool update;
        bool collision;
    };
    for (const Case& c : {Case{"start", true, false, false}, Case{"update", false, true, false},
                          Case{"onCollision", false, false, true}}) {
        SCOPED_TRACE(c.phase);
        Scene scene("failures");
        const Entity first = addScripted(scene, "first", "Flaky");
        const Entity second = addScripted(scene, "second", "Flaky");
        // The instance that fails is the first one the runner walks.
        const std::uint64_t failing = scriptOrder(scene).front();
        const std::uint64_t other = failing == handleOf(first) ? handleOf(second) : handleOf(first);
        // Builds a callback that fails for the chosen entity if the flag is set and returns 0,
        // meaning success, otherwise. Both values are copied, so the callback may outlive this
        // call.
        const auto failOn = [failing](bool when) {
            return [failing, when](const Instance& instance) {
                return when && instance.entity == failing ? TestBehaviours::fail("boom") : 0;
            };
        };
        TestBehaviours behaviours({{
            .name = "Flaky",
            .start = failOn(c.start),
            .update = [&](Instance& instance, float) { return failOn(c.update)(instance); },
            .collision = [&](Instance& instance, std::uint64_t) { return failOn(c.collision)(instance); },
        }});
        LogCapture log;
        ScriptRunner runner(scene, behaviours.module, nullptr);
        runner.update(kScriptStep, 0.0);
        // The runner's 64-bit handles are narrowed back to entities to form the pair. It names
        // both instances, so the disabled one is offered the contact too and must not receive it.
        runner.dispatchCollisions(
            {{Entity{static_cast<std::uint32_t>(failing)}, Entity{static_cast<std::uint32_t>(other)}}});
        // A second step shows that the failed instance does not come back.
        runner.update(kScriptStep, kScriptStep);

        const std::string failingName = failing == handleOf(first) ? "first" : "second";
        EXPECT_EQ(log.texts(LogLevel::Error, "Script"),
                  std::vector<std::string>{"Flaky." + std::string(c.phase) + " on '" + failingName +
                                           "' failed: boom - behaviour disabled"});
        EXPECT_EQ(runner.instanceCount(), 1u);
        EXPECT_EQ(behaviours.live, 1);
        // Disabling destroys the instance properly, and does so once.
        EXPECT_EQ(behaviours.entities("destroy"), std::vector<std::uint64_t>{failing});
        // The other instance ran every phase, in the same step as the failure too.
        const std::vector<std::uint64_t> updated =
            c.start ? std::vector<std::uint64_t>{other, other} : std::vector<std::uint64_t>{failing, other, other};
        // The other instance is updated in both steps. The failing one is updated once, in the
        // first step, unless its start had already failed.
        EXPECT_EQ(behaviours.entities("update"), updated);
        // A behaviour disabled at start never hears of anything else.
        const auto failingCalls =
            std::count_if(behaviours.calls.begin(), behaviours.calls.end(), [&](const BehaviourCall& call) {
                return call.entity == failing && (call.phase == "update" || call.phase == "collision");
            });
        // Start fails: 0 calls. Update fails: the one update. Collision fails: one successful
        // update plus the collision, which makes 2.
        EXPECT_EQ(failingCalls, c.start ? 0 : (c.update ? 1 : 2));
    }
}

TEST(ScriptRunner, AnEntityRemovedDuringUpdateStaysUntilTheEndOfTheStep)
{
    Scene scene("removal");
    addScripted(scene, "a", "Remover");
    addScripted(scene, "b", "Remover");
    const auto order = scriptOrder(scene);
    // The first instance removes the entity of the second one in the second step.
    TestBehaviours behaviours({{
        .name = "Remover",
        .update =
            [&](Instance& instance, float) {
                // The first update runs at time 0.0, so the condition first holds in the second
                // step, when both instances are already running.
                if (instance.entity == order[0] && instance.api->time(instance.api->user) > 0.0) {
                    instance.api->destroy(instance.api->user, order[1]);
                }
                return 0;
            },
    }});
    ScriptRunner runner(scene, behaviours.module, nullptr);
    runner.update(kScriptStep, 0.0);
    runner.update(kScriptStep, kScriptStep);

    // The removed entity still gets its update in the second step: destroy records a request, and
    // the entity goes after the walk.
    EXPECT_EQ(behaviours.entities("update"), twice(order));
    EXPECT_FALSE(scene.isValid(Entity{static_cast<std::uint32_t>(order[1])}));
    EXPECT_EQ(behaviours.entities("destroy"), std::vector<std::uint64_t>{order[1]});
    EXPECT_EQ(runner.instanceCount(), 1u);
    runner.update(kScriptStep, 2 * kScriptStep);
    // Two updates in each of the first two steps and one in the third make 5.
    EXPECT_EQ(behaviours.entities("update").size(), 5u);
}

TEST(ScriptRunner, APrefabSpawnedDuringUpdateStartsAtTheEndOfThatStep)
{
    TempDir project;
    ASSERT_TRUE(writeScriptedPrefab(project.path() / "Prefabs" / "Spawned.oprefab", "spawned", "Mover"));
    Scene scene("spawning");
    addScripted(scene, "spawner", "Spawner");
    addScripted(scene, "mover", "Mover");
    // Doubles as the flag that limits the spawner to one prefab.
    std::uint64_t spawned = script::kNoEntity;
    TestBehaviours behaviours({
        {.name = "Spawner",
         .update =
             [&](Instance& instance, float) {
                 if (spawned == script::kNoEntity) {
                     // The new handle is returned at once, although the behaviour on it is not
                     // created until the updates are over. The path is relative to the project
                     // root set below.
                     spawned = instance.api->spawn(instance.api->user, "Prefabs/Spawned.oprefab", nullptr);
                 }
                 return 0;
             }},
        {.name = "Mover"},
    });
    ScriptRunner runner(scene, behaviours.module, nullptr);
    // Must be set before the first update, as the spawn happens during it and needs the root to
    // find the prefab.
    runner.setProjectRoot(project.path());
    runner.update(kScriptStep, 0.0);

    ASSERT_NE(spawned, script::kNoEntity);
    // The spawner, the mover and the behaviour brought in by the prefab.
    EXPECT_EQ(runner.instanceCount(), 3u);
    // Made and started after both updates of the step, not during the walk.
    ASSERT_GE(behaviours.calls.size(), 2u);
    // The last two calls of the step are the create and start of the prefab's behaviour, so
    // nothing ran after them.
    EXPECT_EQ(behaviours.calls[behaviours.calls.size() - 2], (BehaviourCall{"create", "Mover", spawned, 0}));
    EXPECT_EQ(behaviours.calls.back(), (BehaviourCall{"start", "Mover", spawned, 0}));
    // The spawner and the mover; the new instance has not been updated yet.
    EXPECT_EQ(behaviours.entities("update").size(), 2u);
    runner.update(kScriptStep, kScriptStep);
    // Two updates from the first step and three from the second.
    EXPECT_EQ(behaviours.entities("update").size(), 5u);
}

TEST(ScriptRunner, CollisionsReachTheFirstInstanceOfEachEntityAndEndTheStepAgain)
{
    Scene scene("collisions");
    const Entity a = addScripted(scene, "a", "Toucher");
    const Entity b = addScripted(scene, "b", "Toucher");
    const Entity bystander = scene.createEntity("bystander");
    // Filled in by create, so the test can send requests to the engine from outside a callback. It
    // stays null until the first update.
    const script::EngineApi* api = nullptr;
    TestBehaviours behaviours({{
        .name = "Toucher",
        .create = [&](Instance& instance) { return api = instance.api, true; },
        // A handler that removes what it touched: gone within the same step.
        .collision =
            [&](Instance& instance, std::uint64_t other) {
                if (instance.entity == handleOf(a)) {
                    instance.api->destroy(instance.api->user, other);
                }
                return 0;
            },
    }});
    ScriptRunner runner(scene, behaviours.module, nullptr);
    runner.update(kScriptStep, 0.0);

    // No pairs: nothing, not even the end-of-step removals.
    api->destroy(api->user, handleOf(bystander));
    // The bystander's removal was requested above and stays pending, because an empty list ends
    // the call early.
    runner.dispatchCollisions({});
    EXPECT_TRUE(scene.isValid(bystander));
    EXPECT_TRUE(behaviours.entities("collision").empty());

    // One pair is delivered both ways: a hears of b, then b hears of a.
    runner.dispatchCollisions({{a, b}});
    const std::vector<BehaviourCall> collisions = [&] {
        std::vector<BehaviourCall> found;
        std::copy_if(behaviours.calls.begin(), behaviours.calls.end(), std::back_inserter(found),
                     [](const BehaviourCall& call) { return call.phase == "collision"; });
        return found;
    }();
    // The handler of a has already asked for b to be removed, yet b still receives its call.
    // Removals wait until the pairs have been delivered.
    EXPECT_EQ(collisions, (std::vector<BehaviourCall>{{"collision", "Toucher", handleOf(a), handleOf(b)},
                                                      {"collision", "Toucher", handleOf(b), handleOf(a)}}));
    EXPECT_FALSE(scene.isValid(b));
    // The request left over from before the empty dispatch is carried out here as well.
    EXPECT_FALSE(scene.isValid(bystander));
    EXPECT_EQ(runner.instanceCount(), 1u);
    EXPECT_EQ(behaviours.entities("destroy"), std::vector<std::uint64_t>{handleOf(b)});
}

TEST(ScriptRunner, CreationFailuresAreLoggedOnceAndNotRetried)
{
    // withModule set to false stands for a project without a compiled library. Level is the
    // severity whose messages are compared; messages of another severity are not looked at.
    struct Case {
        const char* name;
        std::string behaviour;
        bool withModule;
        LogLevel level;
        std::string line; // empty: nothing logged
    };
    // Classes missing from the module and a missing library are warnings. A create that fails and
    // a script file that cannot be found are errors. An empty behaviour text counts as no
    // behaviour and gives no warning.
    const std::vector<Case> cases = {
        {"unknown class", "Ghost", true, LogLevel::Warn, "no behaviour named 'Ghost' in the game library (entity 'e')"},
        {"no library", "Mover", false, LogLevel::Warn,
         "'Mover' (entity 'e') is a C++ behaviour, but the project has no compiled game library"},
        {"create returns null", "Broken", true, LogLevel::Error, "creating Broken failed: out of parts"},
        {"empty text", "", true, LogLevel::Warn, ""},
        {"Lua script", "Scripts/player.lua", true, LogLevel::Error,
         "Scripts/player.lua (entity 'e'): Scripts/player.lua not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("creation");
        addScripted(scene, "e", c.behaviour);
        // Fail sets the message and returns a non-zero code, so comparing it with 0 gives false,
        // which is how create reports failure.
        TestBehaviours behaviours({
            {.name = "Mover"},
            {.name = "Broken", .create = [](Instance&) { return TestBehaviours::fail("out of parts") == 0; }},
        });
        LogCapture log;
        ScriptRunner runner(scene, c.withModule ? behaviours.module : nullptr, nullptr);
        // Three steps against one expected line: a second attempt at creation would log the
        // message again.
        for (int step = 0; step < 3; ++step) {
            runner.update(kScriptStep, step * kScriptStep);
        }
        EXPECT_EQ(runner.instanceCount(), 0u);
        EXPECT_EQ(log.texts(c.level, "Script"),
                  c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
        // A create that reported failure leaves no live instance behind.
        EXPECT_EQ(behaviours.live, 0);
    }
}

TEST(ScriptRunner, ReloadRemakesEveryInstanceAndReportsMissingClasses)
{
    Scene scene("reload");
    addScripted(scene, "walker", "Mover");
    addScripted(scene, "hopper", "Jumper");
    TestBehaviours behaviours({{.name = "Mover"}, {.name = "Jumper"}});
    ScriptRunner runner(scene, behaviours.module, nullptr);
    runner.update(kScriptStep, 0.0);
    ASSERT_EQ(runner.instanceCount(), 2u);

    LogCapture log;
    // Clears the calls of the first step, so the indices below start at the reload.
    behaviours.calls.clear();
    // The new module offers Mover and no longer Jumper, as when a class has been removed from the
    // library.
    runner.reload(behaviours.makeModule({"Mover"}));

    EXPECT_EQ(runner.instanceCount(), 1u);
    // Two were destroyed and one was made, so the old instances did not leak.
    EXPECT_EQ(behaviours.live, 1);
    // Both old instances go before anything new is made, which starts at once.
    ASSERT_EQ(behaviours.calls.size(), 4u);
    EXPECT_EQ(behaviours.calls[0].phase, "destroy");
    EXPECT_EQ(behaviours.calls[1].phase, "destroy");
    EXPECT_EQ(behaviours.calls[2].phase, "create");
    EXPECT_EQ(behaviours.calls[3].phase, "start");
    EXPECT_EQ(log.texts(LogLevel::Warn, "Script"),
              std::vector<std::string>{"no behaviour named 'Jumper' in the game library (entity 'hopper')"});
    // The number is what runs after the reload, not what was dropped.
    EXPECT_EQ(log.texts(LogLevel::Info, "Script"), std::vector<std::string>{"reloaded: 1 behaviour instances"});
}

TEST(ScriptRunner, RestartDropsInstancesAndRequestsAndRemakesThemOnTheNextUpdate)
{
    Scene scene("restart");
    addScripted(scene, "menu", "Menu");
    TestBehaviours behaviours({{
        .name = "Menu",
        .update =
            [](Instance& instance, float) {
                // Both requests are made in every update, so the first step leaves them pending
                // when restart is called.
                instance.api->gameMenu(instance.api->user, 0);
                instance.api->loadScene(instance.api->user, "Scenes/Next.oscene");
                return 0;
            },
    }});
    ScriptRunner runner(scene, behaviours.module, nullptr);
    runner.update(kScriptStep, 0.0);
    runner.restart();
    // Restart destroys the instances immediately but makes none; that is left to the next update.
    EXPECT_EQ(runner.instanceCount(), 0u);
    EXPECT_EQ(behaviours.live, 0);
    // An empty string means no request is waiting. The one from the first step is gone, so a
    // restarted game does not jump to another scene.
    EXPECT_EQ(runner.takeSceneRequest(), "");

    runner.update(kScriptStep, kScriptStep);
    EXPECT_EQ(runner.instanceCount(), 1u);
    // One start before the restart and one after it.
    EXPECT_EQ(behaviours.entities("start").size(), 2u);
    EXPECT_EQ(runner.takeSceneRequest(), "Scenes/Next.oscene");
    // Taking a request also clears it, so it cannot be acted on twice.
    EXPECT_EQ(runner.takeSceneRequest(), "");
    // The handler passed 0 and it is read back as 1, because 0 is the answer when nothing was
    // requested.
    EXPECT_EQ(runner.takeMenuRequest(), 1);
    EXPECT_EQ(runner.takeMenuRequest(), 0);
}

TEST(ScriptRunner, DestroyingTheRunnerDestroysEveryInstance)
{
    Scene scene("lifetime");
    addScripted(scene, "a", "Mover");
    addScripted(scene, "b", "Mover");
    TestBehaviours behaviours({{.name = "Mover"}});
    {
        // The inner scope ends the runner while behaviours is still alive, so the destroy calls
        // have somewhere to be counted.
        ScriptRunner runner(scene, behaviours.module, nullptr);
        runner.update(kScriptStep, 0.0);
        EXPECT_EQ(behaviours.live, 2);
    }
    EXPECT_EQ(behaviours.live, 0);
}

TEST(ScriptRunner, ProjectInputSettingsReplaceTheDefaultsAndBrokenOnesAreReported)
{
    InputState input;
    // J is held down for the whole test. What changes is whether the settings in force bind Jump
    // to it.
    input.setKey(Key::J, true);
    Scene scene("input");
    addScripted(scene, "probe", "Probe");
    const script::EngineApi* api = nullptr;
    TestBehaviours behaviours(
        {{.name = "Probe", .create = [&](Instance& instance) { return api = instance.api, true; }}});
    ScriptRunner runner(scene, behaviours.module, &input);
    // Creates the probe, which is what sets api; jumpHeld must not be called before this.
    runner.update(kScriptStep, 0.0);
    const auto jumpHeld = [&] { return api->input(api->user, 0, 0, "Jump"); };
    EXPECT_EQ(jumpHeld(), 0.0f); // Space by default

    TempDir project;
    std::filesystem::create_directories(project.path() / "Config");
    // Names J alone for Jump, so a held J can count only if this file replaced the default
    // binding.
    writeFileBytes(project.path() / "Config" / "Input.json", R"({"actions": {"Jump": ["J"]}})");
    runner.setProjectRoot(project.path());
    // The input is read after a further update, once the new project's settings are in use.
    runner.update(kScriptStep, kScriptStep);
    EXPECT_EQ(jumpHeld(), 1.0f);

    TempDir broken;
    std::filesystem::create_directories(broken.path() / "Config");
    // Not valid JSON, so no binding can be read from it.
    writeFileBytes(broken.path() / "Config" / "Input.json", "{ not json");
    LogCapture log;
    runner.setProjectRoot(broken.path());
    runner.update(kScriptStep, 2 * kScriptStep);
    // J no longer counts: a broken file brings back the defaults and does not keep the bindings of
    // the previous project.
    EXPECT_EQ(jumpHeld(), 0.0f);
    const auto lines = log.texts(LogLevel::Error, "Input");
    ASSERT_EQ(lines.size(), 1u);
    // Checks the end of the message, since what precedes it describes the parse error and depends
    // on the parser.
    EXPECT_TRUE(lines[0].ends_with(" - using the default input settings")) << lines[0];
}

TEST(ScriptRunner, KindFollowsTheEndOfTheBehaviourText)
{
    struct Case {
        const char* text;
        ScriptRunner::Kind kind;
    };
    // The ending must match exactly, dot and lower case included, so "a.LUA" and "lua" are native
    // class names. With two endings the last one decides: "graph.lua.ograph" is a graph. A bare
    // ".lua" or ".ograph" is enough, and empty text falls through to native.
    for (const Case& c :
         {Case{"Player", ScriptRunner::Kind::Native}, Case{"a.lua", ScriptRunner::Kind::Lua},
          Case{".lua", ScriptRunner::Kind::Lua}, Case{"a.LUA", ScriptRunner::Kind::Native},
          Case{"ai/enemy.ograph", ScriptRunner::Kind::Graph}, Case{".ograph", ScriptRunner::Kind::Graph},
          Case{"graph.lua.ograph", ScriptRunner::Kind::Graph}, Case{"lua", ScriptRunner::Kind::Native},
          Case{"", ScriptRunner::Kind::Native}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScriptRunner::kindOf(c.text), c.kind);
    }
}

} // namespace
} // namespace orvane::test
