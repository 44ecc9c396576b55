#pragma once

// Graphs for runtime tests: a document parsed from text, with chosen "flow.reroute"
// nodes turned into probes that log their node id (and a watched output) before
// passing execution on, over a small fake engine table.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/script/EngineApi.h>
#include <orvane/script/Graph.h>
#include <orvane/script/GraphInstance.h>
#include <orvane/script/NodeCatalogue.h>

namespace orvane::test {

inline constexpr float kGraphStep = 1.0f / 60.0f;
inline constexpr std::uint64_t kGraphSelf = 7;

struct GraphEngine {
    GraphEngine()
    {
        api.version = script::kEngineApiVersion;
        api.user = this;
        api.find = [](void* u, const char* name) {
            const auto& names = static_cast<GraphEngine*>(u)->entities;
            const auto found = names.find(name);
            return found == names.end() ? script::kNoEntity : found->second;
        };
        api.name = [](void* u, std::uint64_t e) -> const char* {
            for (const auto& [name, entity] : static_cast<GraphEngine*>(u)->entities) {
                if (entity == e) {
                    return name.c_str();
                }
            }
            return nullptr;
        };
        api.inputEdge = [](void* u, int kind, int index) {
            return kind == 2 && static_cast<GraphEngine*>(u)->keysPressed.contains(index) ? 1 : 0;
        };
        api.input = [](void* u, int op, int, const char* name) {
            return op == 1 && static_cast<GraphEngine*>(u)->actionsPressed.contains(name) ? 1.0f : 0.0f;
        };
        api.timeline = [](void* u, std::uint64_t, int op, const char* name, float*) {
            return op == 4 && static_cast<GraphEngine*>(u)->markersPassed.contains(name) ? 1 : 0;
        };
    }

    script::EngineApi api{};
    std::unordered_map<std::string, std::uint64_t> entities;
    std::unordered_set<int> keysPressed;
    std::unordered_set<std::string> actionsPressed;
    std::unordered_set<std::string> markersPassed;
};

inline std::shared_ptr<const visual::Graph> parseGraph(std::string_view text,
                                                       std::vector<std::string>* warnings = nullptr)
{
    auto parsed = visual::Graph::parse(nlohmann::json::parse(text), warnings);
    EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().message);
    return parsed ? *parsed : std::make_shared<const visual::Graph>();
}

// What probes saw: the id of each probe run, in order, and per run the text of the
// watched output (empty when none is watched).
struct ProbeLog {
    std::vector<int> runs;
    std::vector<std::string> watched;
};

class ProbedGraph {
public:
    // Every "flow.reroute" node becomes a probe. `watch` (node id, output pin) names
    // an output whose value each probe run notes.
    ProbedGraph(const ProbedGraph&) = delete;
    ProbedGraph& operator=(const ProbedGraph&) = delete;

    explicit ProbedGraph(std::string_view text, std::pair<int, int> watch = {-1, -1})
    {
        auto graph = std::make_shared<visual::Graph>(*parseGraph(text));
        probe_ = *visual::findNode("flow.reroute");
        int watchIndex = -1;
        for (std::size_t i = 0; i < graph->nodes.size(); ++i) {
            if (graph->nodes[i].id == watch.first) {
                watchIndex = static_cast<int>(i);
            }
        }
        probe_.body = [log = log_, watchIndex, pin = watch.second](visual::Exec& exec) {
            log->runs.push_back(exec.instance().graph().nodes[static_cast<std::size_t>(exec.node())].id);
            log->watched.push_back(watchIndex >= 0 ? exec.instance().output(watchIndex, pin).asString() : "");
            exec.fire(0);
        };
        for (auto& node : graph->nodes) {
            if (node.def->id == "flow.reroute") {
                node.def = &probe_;
            }
        }
        graph_ = std::move(graph);
    }

    std::shared_ptr<const visual::Graph> graph() const { return graph_; }
    const ProbeLog& log() const { return *log_; }

private:
    visual::NodeDef probe_;
    std::shared_ptr<ProbeLog> log_ = std::make_shared<ProbeLog>();
    std::shared_ptr<const visual::Graph> graph_;
};

} // namespace orvane::test
