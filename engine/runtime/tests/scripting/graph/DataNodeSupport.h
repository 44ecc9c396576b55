#pragma once

// Reading pure nodes in tests: one node of a type with chosen input values, read
// through a value reroute the way a linked input reads it.

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/script/Graph.h>
#include <orvane/script/GraphInstance.h>
#include <orvane/script/NodeCatalogue.h>

#include "scripting/graph/GraphTestSupport.h"

namespace orvane::test {

// Graph with node 0 of `type` (its inputs set from `inputs`, the rest at their
// defaults) and node 1 a value reroute reading output `outputPin` of node 0.
inline std::shared_ptr<visual::Graph> pureNodeGraph(std::string_view type, const std::vector<visual::Value>& inputs,
                                                    int outputPin)
{
    const visual::NodeDef* def = visual::findNode(type);
    EXPECT_NE(def, nullptr) << type;
    if (def == nullptr || outputPin >= static_cast<int>(def->outputs.size())) {
        return std::make_shared<visual::Graph>();
    }
    const nlohmann::json document{
        {"nodes", {{{"id", 1}, {"type", std::string(type)}}, {{"id", 2}, {"type", "data.reroute"}}}},
        {"links",
         {{{"from", 1},
           {"fromPin", std::string(def->outputs[static_cast<std::size_t>(outputPin)].name)},
           {"to", 2},
           {"toPin", "value"}}}}};
    auto graph = std::make_shared<visual::Graph>(*parseGraph(document.dump()));
    for (std::size_t i = 0; i < inputs.size() && i < graph->nodes[0].inputs.size(); ++i) {
        graph->nodes[0].inputs[i] = inputs[i];
    }
    return graph;
}

// What output `outputPin` of a `type` node with these inputs reads as.
inline visual::Value readPureNode(std::string_view type, const std::vector<visual::Value>& inputs, int outputPin = 0,
                                  const script::EngineApi* api = nullptr)
{
    const auto graph = pureNodeGraph(type, inputs, outputPin);
    if (graph->nodes.size() != 2) {
        return {};
    }
    GraphEngine engine;
    visual::GraphInstance instance(graph, api != nullptr ? api : &engine.api, kGraphSelf);
    return instance.evaluate(1, 0);
}

inline std::vector<visual::Value> numbers(std::initializer_list<double> values)
{
    std::vector<visual::Value> result;
    for (const double value : values) {
        result.push_back(visual::Value::ofNumber(value));
    }
    return result;
}

// Equal as results are: NaN matches NaN, and -0 does not match 0.
inline bool sameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

} // namespace orvane::test
