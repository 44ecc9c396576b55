// Visual scripts against the same behaviour written in Lua and run by our Lua host,
// in turns, over the same engine table:
// - the loop graph: every update a For Loop from 1 to 1,000 whose body sets a
//   variable to the sum of its value and the loop index (For Loop -> Set Variable,
//   fed by Add of Get Variable and the index), against
//   `for i = 1, 1000 do self.sum = self.sum + i end`, on 1, 10 and 100 instances;
// - a graph of engine calls: Set Position of (Get Position + (0.01, 0, 0)) each
//   update, against self:setPosition(self:position() + step), on 100, 1,000 and
//   10,000 entities.
// Prints the graph's node runs per second and its heap allocations per update (a
// node run should make none); the summary gives graph time over Lua time per run.
// Both sides run on this thread and are timed by its CPU time, so a run that waited
// for a core on a busy machine is not charged for the wait.
// Goal: the loop graph at most 2 times Lua.

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <orvane/core/Logger.h>
#include <orvane/script/EngineApi.h>
#include <orvane/script/Graph.h>
#include <orvane/script/GraphInstance.h>
#include <orvane/script/LuaHost.h>

#include "RatioSummary.h"
#include "ScriptBenchWorld.h"
#include "ThreadCpuTime.h"

extern std::atomic<long long> gAllocations;

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kRuns = 15;

constexpr const char* kLoopGraph = R"({
    "variables": [{"name": "sum", "type": "number", "value": 0}],
    "nodes": [{"id": 1, "type": "event.update"},
              {"id": 2, "type": "flow.for", "inputs": {"first": 1, "last": 1000}},
              {"id": 3, "type": "var.set", "inputs": {"name": "sum"}},
              {"id": 4, "type": "math.add"},
              {"id": 5, "type": "var.get", "inputs": {"name": "sum"}}],
    "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
              {"from": 2, "fromPin": "body", "to": 3, "toPin": "in"},
              {"from": 5, "fromPin": "value", "to": 4, "toPin": "a"},
              {"from": 2, "fromPin": "index", "to": 4, "toPin": "b"},
              {"from": 4, "fromPin": "result", "to": 3, "toPin": "value"}]
})";
// Node runs of one update of the loop graph: the loop node, and Set Variable, Add and
// Get Variable for each of its 1,000 iterations.
constexpr double kLoopGraphRuns = 3001.0;
// What one update adds to the sum: 1 + 2 + ... + 1,000.
constexpr double kLoopGraphSum = 500500.0;

constexpr const char* kLoopClass = R"(
local B = Behaviour:extend()
function B:start() self.sum = 0 end
function B:update(dt) for i = 1, 1000 do self.sum = self.sum + i end end
return B
)";

constexpr const char* kMoveGraph = R"({
    "nodes": [{"id": 1, "type": "event.update"},
              {"id": 2, "type": "entity.setPosition"},
              {"id": 3, "type": "entity.getPosition"},
              {"id": 4, "type": "vec.add", "inputs": {"b": [0.01, 0, 0]}}],
    "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
              {"from": 3, "fromPin": "value", "to": 4, "toPin": "a"},
              {"from": 4, "fromPin": "result", "to": 2, "toPin": "value"}]
})";
// Set Position, Add Vectors and Get Position.
constexpr double kMoveGraphRuns = 3.0;

constexpr const char* kMoveClass = R"(
local B = Behaviour:extend()
function B:start() self.step = vec3(0.01, 0, 0) end
function B:update(dt) self:setPosition(self:position() + self.step) end
return B
)";

std::shared_ptr<const orvane::visual::Graph> parsedGraph(const char* text)
{
    auto graph = orvane::visual::Graph::parse(nlohmann::json::parse(text), nullptr);
    if (!graph) {
        std::fprintf(stderr, "graph: %s\n", graph.error().message.c_str());
        std::exit(1);
    }
    return *graph;
}

template <typename F>
double secondsFor(int steps, F&& step)
{
    const double begin = orvane::bench::threadCpuSeconds();
    for (int i = 0; i < steps; ++i) {
        step();
    }
    return orvane::bench::threadCpuSeconds() - begin;
}

struct Sides {
    std::vector<std::unique_ptr<orvane::visual::GraphInstance>> graphs;
    std::vector<std::unique_ptr<orvane::LuaInstance>> lua;
};

// `count` graph instances and `count` Lua instances, one per entity of each world.
void makeSides(Sides& sides, orvane::LuaHost& host, const char* graphText, const std::string& className,
               const ScriptBenchWorld& graphWorld, std::size_t count)
{
    const auto graph = parsedGraph(graphText);
    for (std::size_t e = 0; e < count; ++e) {
        sides.graphs.push_back(std::make_unique<orvane::visual::GraphInstance>(graph, &graphWorld.api, e));
        std::string error;
        sides.lua.push_back(host.create(className, e, error));
        if (sides.lua.back() == nullptr || !sides.lua.back()->start() || !sides.graphs.back()->start()) {
            std::fprintf(stderr, "start: %s\n", error.c_str());
            std::exit(1);
        }
    }
}

} // namespace

int main()
{
    orvane::Logger::instance().setMinLevel(orvane::LogLevel::Error);
    const std::filesystem::path project =
        std::filesystem::temp_directory_path() /
        ("orvane-visual-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(project);
    std::ofstream(project / "Loop.lua") << kLoopClass;
    std::ofstream(project / "Move.lua") << kMoveClass;
    std::vector<orvane::bench::RatioLine> lines;

    std::printf(
        "case                      | instances | graph node runs/s | graph min (CPU us/step) | Lua min (CPU us/step) | "
        "graph allocations/update\n");
    struct Size {
        const char* name;
        const char* graph;
        const char* className;
        double runsPerUpdate;
        double sumPerUpdate; // what the loop graph adds to its variable; 0 for the others
        int instances;
        int steps;
    };
    const Size sizes[] = {
        {"loop of 1,000", kLoopGraph, "Loop.lua", kLoopGraphRuns, kLoopGraphSum, 1, 400},
        {"loop of 1,000", kLoopGraph, "Loop.lua", kLoopGraphRuns, kLoopGraphSum, 10, 40},
        {"loop of 1,000", kLoopGraph, "Loop.lua", kLoopGraphRuns, kLoopGraphSum, 100, 4},
        {"get+add+set position", kMoveGraph, "Move.lua", kMoveGraphRuns, 0.0, 100, 400},
        {"get+add+set position", kMoveGraph, "Move.lua", kMoveGraphRuns, 0.0, 1000, 40},
        {"get+add+set position", kMoveGraph, "Move.lua", kMoveGraphRuns, 0.0, 10000, 4},
    };
    for (const Size& size : sizes) {
        ScriptBenchWorld graphWorld(static_cast<std::size_t>(size.instances));
        ScriptBenchWorld luaWorld(static_cast<std::size_t>(size.instances));
        orvane::LuaHost host(&luaWorld.api, project);
        Sides sides;
        makeSides(sides, host, size.graph, size.className, graphWorld, static_cast<std::size_t>(size.instances));
        long long graphAllocations = 0;
        auto times = orvane::bench::timeInTurns(
            std::string(size.name) + ", " + std::to_string(size.instances) + " instances", kRuns,
            [&] {
                const long long before = gAllocations.load();
                const double seconds = secondsFor(size.steps, [&] {
                    for (const auto& instance : sides.graphs) {
                        instance->update(kStep);
                    }
                });
                graphAllocations += gAllocations.load() - before;
                return seconds;
            },
            [&] {
                return secondsFor(size.steps, [&] {
                    for (const auto& instance : sides.lua) {
                        instance->update(kStep);
                    }
                });
            });
        // Graphs add in floats, Lua in doubles: the same moves within rounding.
        if (std::abs(graphWorld.positions.back()[0] - luaWorld.positions.back()[0]) > 1e-2f) {
            std::fprintf(stderr, "%s: the sides moved their entities differently\n", size.name);
            return 1;
        }
        // Every graph ran every update of every run through the whole loop.
        const double expectedSum = size.sumPerUpdate * kRuns * size.steps;
        if (size.sumPerUpdate > 0.0 && sides.graphs.back()->variable("sum").number != expectedSum) {
            std::fprintf(stderr, "%s: the graph's sum is %.0f, not %.0f\n", size.name,
                         sides.graphs.back()->variable("sum").number, expectedSum);
            return 1;
        }
        const double fastest = orvane::bench::minOf(times.ours);
        const double updates = static_cast<double>(kRuns) * size.steps * size.instances;
        std::printf("%-25s | %9d | %17.3g | %23.2f | %21.2f | %24.3g\n", size.name, size.instances,
                    size.runsPerUpdate * size.instances * size.steps / fastest, fastest / size.steps * 1e6,
                    orvane::bench::minOf(times.peer) / size.steps * 1e6,
                    static_cast<double>(graphAllocations) / updates);
        lines.push_back(std::move(times.line));
    }
    std::filesystem::remove_all(project);
    orvane::bench::printRatioSummary(stdout, "GraphInstance::update / LuaInstance::update of the same behaviour",
                                     lines);
    return 0;
}
