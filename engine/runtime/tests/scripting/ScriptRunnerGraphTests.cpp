// The runner's visual-script behaviours over a real scene and a temporary project.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/script/ScriptRunner.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include "scripting/ScriptScenes.h"
#include "scripting/lua/LuaProject.h"
#include "services/physics/PhysicsScenes.h"

namespace orvane::test {
namespace {

// Runs visual-script graphs through a ScriptRunner that has no game library and no input, and
// judges them by the log, the instance count and the scene. A test writes graph JSON into a
// temporary project, attaches its path to entities with addScripted, then calls step, which
// creates, starts and updates the instances. LogCapture is constructed just before the steps whose
// messages matter, so earlier messages stay out of the comparisons. A changed file takes effect
// through further steps, while contacts are handed over with dispatchCollisions.
constexpr const char* kIdleGraph = R"({"nodes": [{"id": 1, "type": "event.update"}]})";
// Runs itself from every update until the nesting limit stops it.
constexpr const char* kSelfTriggeringGraph = R"({
    "nodes": [{"id": 1, "type": "event.update"}, {"id": 2, "type": "flow.reroute"}],
    "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
              {"from": 2, "fromPin": "then", "to": 2, "toPin": "in"}]
})";

// Fixture built anew in each graph test, so no compiled graph, log line or clock value carries
// over between tests. Its constructor sets the project root, against which the "Scripts/..." paths
// are resolved.
struct GraphScene {
    GraphScene() { runner.setProjectRoot(folder.path()); }

    // Passes the current time before advancing it, so the first update of a fixture sees time 0.0.
    // The clock continues over several calls: step(2) followed by step(31) is one run of 33 steps.
    void step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            runner.update(kScriptStep, time);
            time += kScriptStep;
        }
    }

    // Members are built in this order and destroyed in reverse: project needs the path of folder,
    // and runner refers to scene. The runner therefore goes first and the folder last.
    TempDir folder;
    LuaProject project{folder.path()};
    Scene scene{"graphs"};
    ScriptRunner runner{scene, nullptr, nullptr};
    double time = 0.0;
};

// Substring search for messages whose full text depends on the JSON parser or on which entity came
// first.
bool anyContains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(ScriptRunnerGraph, RunsGraphsAndDisablesOnesThatFail)
{
    GraphScene graphs;
    graphs.project.write("Scripts/Idle.ograph", kIdleGraph);
    graphs.project.write("Scripts/Loop.ograph", kSelfTriggeringGraph);
    // An unknown node type does not stop the graph from loading: it costs a warning, and the
    // instance is still made.
    graphs.project.write("Scripts/Odd.ograph", R"({"nodes": [{"id": 1, "type": "event.teleport"}]})");
    addScripted(graphs.scene, "idle", "Scripts/Idle.ograph");
    addScripted(graphs.scene, "loop", "Scripts/Loop.ograph");
    addScripted(graphs.scene, "odd", "Scripts/Odd.ograph");
    LogCapture log;
    graphs.step(2);
    // Three behaviours were added and the loop was disabled, which leaves idle and odd.
    EXPECT_EQ(graphs.runner.instanceCount(), 2u);
    // Comparing the whole list also proves that the second step added nothing: the disabled
    // behaviour was not run again.
    EXPECT_EQ(log.texts(LogLevel::Error, "Script"),
              std::vector<std::string>{"Scripts/Loop.ograph.update on 'loop' failed: execution nested too deeply (a "
                                       "node triggers itself?) - behaviour disabled"});
    EXPECT_EQ(log.texts(LogLevel::Warn, "Script"),
              std::vector<std::string>{"Scripts/Odd.ograph: node 1: unknown type 'event.teleport'"});
}

TEST(ScriptRunnerGraph, ReportsABrokenGraphOnceThenAsFailedUntilSaved)
{
    GraphScene graphs;
    // The array and the object are left open, so parsing fails before there is a graph.
    graphs.project.write("Scripts/Broken.ograph", "{\"nodes\": [");
    addScripted(graphs.scene, "first", "Scripts/Broken.ograph");
    addScripted(graphs.scene, "second", "Scripts/Broken.ograph");
    LogCapture log;
    graphs.step(2);
    const auto errors = log.texts(LogLevel::Error, "Script");
    // Two steps with two entities would give four errors if loading were tried again in each step.
    ASSERT_EQ(errors.size(), 2u);
    // Whichever entity comes first reads the file, the other hears it failed.
    EXPECT_TRUE(anyContains(errors, "Broken.ograph is not valid JSON"));
    EXPECT_TRUE(anyContains(errors, "'): Scripts/Broken.ograph failed to load (fix it and save)"));
    EXPECT_EQ(graphs.runner.instanceCount(), 0u);

    graphs.project.write("Scripts/Broken.ograph", kIdleGraph);
    graphs.project.touch("Scripts/Broken.ograph", 5);
    // The new file is picked up while stepping, so the test runs past the half second instead of
    // expecting it after one update.
    graphs.step(31); // a little over 0.5 simulated seconds
    EXPECT_EQ(graphs.runner.instanceCount(), 2u);
    // The count covers instances that were running when the file changed. Both had failed to load,
    // hence 0 here although two exist afterwards.
    EXPECT_TRUE(anyContains(log.texts(LogLevel::Info, "Script"), "reloaded Scripts/Broken.ograph (0 instances)"));
}

TEST(ScriptRunnerGraph, SavingAGraphRestartsExactlyItsInstances)
{
    GraphScene graphs;
    graphs.project.write("Scripts/Idle.ograph", kIdleGraph);
    graphs.project.write("Scripts/Other.ograph", kIdleGraph);
    addScripted(graphs.scene, "a", "Scripts/Idle.ograph");
    addScripted(graphs.scene, "b", "Scripts/Idle.ograph");
    addScripted(graphs.scene, "c", "Scripts/Other.ograph");
    graphs.step();
    LogCapture log;
    // The replacement is a graph that fails, so a restarted instance gives itself away by an error
    // and an untouched one stays silent.
    graphs.project.write("Scripts/Idle.ograph", kSelfTriggeringGraph);
    graphs.project.touch("Scripts/Idle.ograph", 5);
    graphs.step(31);
    // An exact match, so a reload of Other.ograph would show up here as a second line.
    EXPECT_EQ(log.texts(LogLevel::Info, "Script"),
              std::vector<std::string>{"reloaded Scripts/Idle.ograph (2 instances)"});
    // Both came back with the new file, whose update fails.
    EXPECT_EQ(log.texts(LogLevel::Error, "Script").size(), 2u);
    // Of the three, a and b are disabled by the new graph and c goes on with its own file.
    EXPECT_EQ(graphs.runner.instanceCount(), 1u);
}

TEST(ScriptRunnerGraph, RefusesGraphPathsOutsideTheProject)
{
    GraphScene graphs;
    // A second folder holds a valid graph, so a refusal must come from where the path leads and
    // not from bad content.
    TempDir elsewhere;
    LuaProject outside(elsewhere.path());
    outside.write("Stolen.ograph", kIdleGraph);
    const std::string absolute = (elsewhere.path() / "Stolen.ograph").generic_string();
    addScripted(graphs.scene, "absolute", absolute);
    // Climbs one level out of the project and back down by folder name, which reaches the real
    // file when both temporary folders share a parent.
    addScripted(graphs.scene, "climbing", "../" + elsewhere.path().filename().generic_string() + "/Stolen.ograph");
    LogCapture log;
    graphs.step();
    EXPECT_EQ(graphs.runner.instanceCount(), 0u);
    const auto errors = log.texts(LogLevel::Error, "Script");
    ASSERT_EQ(errors.size(), 2u);
    // The path appears twice in the message: first as the behaviour text of the entity, then as
    // the path that was refused.
    EXPECT_TRUE(
        anyContains(errors, absolute + " (entity 'absolute'): '" + absolute + "' must be a path inside the project"));
    EXPECT_TRUE(anyContains(errors, "/Stolen.ograph' must be a path inside the project"));
}

TEST(ScriptRunnerGraph, AWholeGraphMovesLogsAndRemovesThroughTheEngine)
{
    GraphScene graphs;
    // Two separate chains. Each update translates the entity, then logs; the log's message is
    // pulled from the dt pin of node 4, which has no exec link. A collision destroys the entity on
    // the event's other pin, not the one that owns the graph.
    graphs.project.write("Scripts/Mover.ograph", R"({
        "nodes": [{"id": 1, "type": "event.update"},
                  {"id": 2, "type": "entity.translate", "inputs": {"offset": [1, 0, 0]}},
                  {"id": 3, "type": "debug.log"}, {"id": 4, "type": "time.delta"},
                  {"id": 5, "type": "event.collision"}, {"id": 6, "type": "entity.destroy"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "then", "to": 3, "toPin": "in"},
                  {"from": 4, "fromPin": "dt", "to": 3, "toPin": "message"},
                  {"from": 5, "fromPin": "exec", "to": 6, "toPin": "in"},
                  {"from": 5, "fromPin": "other", "to": 6, "toPin": "entity"}]
    })");
    const Entity mover = addScripted(graphs.scene, "mover", "Scripts/Mover.ograph");
    const Entity rock = graphs.scene.createEntity("rock");
    LogCapture log;
    graphs.step(3);
    // Three updates of one unit each: the offset is applied as given and not scaled by the step
    // time.
    EXPECT_EQ(graphs.scene.registry().get<TransformComponent>(mover).position, glm::vec3(3.0f, 0.0f, 0.0f));
    // The step time is logged with three decimals. The extra parentheses keep the commas inside
    // the braces from being read as macro arguments.
    EXPECT_EQ(log.texts(LogLevel::Info, "Script"), (std::vector<std::string>{"0.017", "0.017", "0.017"}));

    // The pair alone is enough, no physics world is needed. Removal is finished when the call
    // returns, so rock is already invalid on the next line.
    graphs.runner.dispatchCollisions({{mover, rock}});
    EXPECT_FALSE(graphs.scene.registry().valid(rock));
    EXPECT_TRUE(graphs.scene.registry().valid(mover));
    EXPECT_TRUE(log.texts(LogLevel::Error, "Script").empty());
}

TEST(ScriptRunnerGraph, ARaycastNodeHitsAPhysicsFloor)
{
    GraphScene graphs;
    const Entity floor = runtime_tests::addFloor(graphs.scene);
    graphs.scene.updateWorldTransforms();
    PhysicsWorld world(graphs.scene);
    graphs.runner.setPhysics(&world);
    // The ray starts at height 4 and points straight down with a direction of length 3. One log
    // node prints the entity that was hit, the next one the distance.
    graphs.project.write("Scripts/Probe.ograph", R"({
        "nodes": [{"id": 1, "type": "event.start"},
                  {"id": 2, "type": "physics.raycast", "inputs": {"origin": [1, 4, 2], "direction": [0, -3, 0]}},
                  {"id": 3, "type": "debug.log"}, {"id": 4, "type": "debug.log"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "then", "to": 3, "toPin": "in"},
                  {"from": 3, "fromPin": "then", "to": 4, "toPin": "in"},
                  {"from": 2, "fromPin": "entity", "to": 3, "toPin": "message"},
                  {"from": 2, "fromPin": "distance", "to": 4, "toPin": "message"}]
    })");
    addScripted(graphs.scene, "probe", "Scripts/Probe.ograph");
    LogCapture log;
    // One step is enough, because the start event fires in the same update that makes the
    // instance.
    graphs.step();
    const auto lines = log.texts(LogLevel::Info, "Script");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "#" + std::to_string(handleOf(floor)));
    // The distance is in world units whatever the length of the direction: 4, not 4 / 3. The
    // tolerance leaves room for rounding in the physics engine.
    EXPECT_NEAR(std::stod(lines[1]), 4.0, 1e-3);
    // The world was declared after graphs and is destroyed before it, so the runner must let go of
    // the pointer first.
    graphs.runner.setPhysics(nullptr);
}

} // namespace
} // namespace orvane::test
