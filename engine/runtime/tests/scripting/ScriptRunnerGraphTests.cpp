// The runner's visual-script behaviours over a real scene and a temporary project.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/script/ScriptRunner.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include "scripting/ScriptScenes.h"
#include "scripting/lua/LuaProject.h"

namespace orvane::test {
namespace {

constexpr const char* kIdleGraph = R"({"nodes": [{"id": 1, "type": "event.update"}]})";
// Runs itself from every update until the nesting limit stops it.
constexpr const char* kSelfTriggeringGraph = R"({
    "nodes": [{"id": 1, "type": "event.update"}, {"id": 2, "type": "flow.reroute"}],
    "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
              {"from": 2, "fromPin": "then", "to": 2, "toPin": "in"}]
})";

struct GraphScene {
    GraphScene() { runner.setProjectRoot(folder.path()); }

    void step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            runner.update(kScriptStep, time);
            time += kScriptStep;
        }
    }

    TempDir folder;
    LuaProject project{folder.path()};
    Scene scene{"graphs"};
    ScriptRunner runner{scene, nullptr, nullptr};
    double time = 0.0;
};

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
    graphs.project.write("Scripts/Odd.ograph", R"({"nodes": [{"id": 1, "type": "event.teleport"}]})");
    addScripted(graphs.scene, "idle", "Scripts/Idle.ograph");
    addScripted(graphs.scene, "loop", "Scripts/Loop.ograph");
    addScripted(graphs.scene, "odd", "Scripts/Odd.ograph");
    LogCapture log;
    graphs.step(2);
    EXPECT_EQ(graphs.runner.instanceCount(), 2u);
    EXPECT_EQ(log.texts(LogLevel::Error, "Script"),
              std::vector<std::string>{"Scripts/Loop.ograph.update on 'loop' failed: execution nested too deeply (a "
                                       "node triggers itself?) - behaviour disabled"});
    EXPECT_EQ(log.texts(LogLevel::Warn, "Script"),
              std::vector<std::string>{"Scripts/Odd.ograph: node 1: unknown type 'event.teleport'"});
}

TEST(ScriptRunnerGraph, ReportsABrokenGraphOnceThenAsFailedUntilSaved)
{
    GraphScene graphs;
    graphs.project.write("Scripts/Broken.ograph", "{\"nodes\": [");
    addScripted(graphs.scene, "first", "Scripts/Broken.ograph");
    addScripted(graphs.scene, "second", "Scripts/Broken.ograph");
    LogCapture log;
    graphs.step(2);
    const auto errors = log.texts(LogLevel::Error, "Script");
    ASSERT_EQ(errors.size(), 2u);
    // Whichever entity comes first reads the file, the other hears it failed.
    EXPECT_TRUE(anyContains(errors, "Broken.ograph is not valid JSON"));
    EXPECT_TRUE(anyContains(errors, "'): Scripts/Broken.ograph failed to load (fix it and save)"));
    EXPECT_EQ(graphs.runner.instanceCount(), 0u);

    graphs.project.write("Scripts/Broken.ograph", kIdleGraph);
    graphs.project.touch("Scripts/Broken.ograph", 5);
    graphs.step(31); // a little over 0.5 simulated seconds
    EXPECT_EQ(graphs.runner.instanceCount(), 2u);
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
    graphs.project.write("Scripts/Idle.ograph", kSelfTriggeringGraph);
    graphs.project.touch("Scripts/Idle.ograph", 5);
    graphs.step(31);
    EXPECT_EQ(log.texts(LogLevel::Info, "Script"),
              std::vector<std::string>{"reloaded Scripts/Idle.ograph (2 instances)"});
    // Both came back with the new file, whose update fails.
    EXPECT_EQ(log.texts(LogLevel::Error, "Script").size(), 2u);
    EXPECT_EQ(graphs.runner.instanceCount(), 1u);
}

TEST(ScriptRunnerGraph, RefusesGraphPathsOutsideTheProject)
{
    GraphScene graphs;
    TempDir elsewhere;
    LuaProject outside(elsewhere.path());
    outside.write("Stolen.ograph", kIdleGraph);
    const std::string absolute = (elsewhere.path() / "Stolen.ograph").generic_string();
    addScripted(graphs.scene, "absolute", absolute);
    addScripted(graphs.scene, "climbing", "../" + elsewhere.path().filename().generic_string() + "/Stolen.ograph");
    LogCapture log;
    graphs.step();
    EXPECT_EQ(graphs.runner.instanceCount(), 0u);
    const auto errors = log.texts(LogLevel::Error, "Script");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(anyContains(errors, absolute + " (entity 'absolute'): '" + absolute + "' must be a path inside the project"));
    EXPECT_TRUE(anyContains(errors, "/Stolen.ograph' must be a path inside the project"));
}

} // namespace
} // namespace orvane::test
