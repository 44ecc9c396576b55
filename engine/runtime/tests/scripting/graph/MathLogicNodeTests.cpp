// Variable, math and logic nodes, run as small graphs over the fake engine table.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/script/GraphInstance.h>
#include <orvane/script/NodeCatalogue.h>

#include "scripting/graph/DataNodeSupport.h"
#include "scripting/graph/GraphTestSupport.h"

namespace orvane::test {
namespace {

using visual::PinType;
using visual::Value;

// NaN compares unequal to itself, so results expected to be NaN go through sameNumber instead of a
// plain equality check.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Inputs are given in pin order, and short lists pin down the defaults: math.mul of 3 alone gives
// 3, so b defaults to 1; math.pow of 3 gives 9, so the exponent defaults to 2; math.lerp from 0 to
// 10 gives 5, so its third input defaults to 0.5.
struct MathCase {
    const char* type;
    std::vector<double> inputs; // missing ones keep their pin defaults
    double result;
};

TEST(MathNodes, ComputeTheirFunctions)
{
    // The edge cases fix these rules: dividing or taking a remainder by zero gives 0, as does the
    // root of a negative number or NaN. A remainder keeps the sign of the dividend, so -7 by 3 is
    // -1. Min and max pass on a NaN in the first input but ignore one in the second. Halves round
    // away from zero, and lerp runs past its ends. With crossed bounds clamp lets min win: 5 with
    // min 3 and max 1 is first lowered to 1, then raised to 3.
    const std::vector<MathCase> cases{
        {"math.add", {1.5, 2}, 3.5},
        {"math.sub", {5, 3}, 2},
        {"math.mul", {3, 4}, 12},
        {"math.mul", {3}, 3},
        {"math.div", {7, 2}, 3.5},
        {"math.div", {5, 0}, 0},
        {"math.div", {1, -0.0}, 0},
        {"math.mod", {-7, 3}, -1},
        {"math.mod", {7.5, 2}, 1.5},
        {"math.mod", {-7, 0}, 0},
        {"math.min", {3, 2}, 2},
        {"math.min", {kNaN, 1}, kNaN},
        {"math.min", {1, kNaN}, 1},
        {"math.max", {3, 2}, 3},
        {"math.max", {kNaN, 1}, kNaN},
        {"math.max", {1, kNaN}, 1},
        {"math.pow", {3}, 9},
        {"math.pow", {4, 0.5}, 2},
        {"math.pow", {2, -1}, 0.5},
        {"math.abs", {-3}, 3},
        {"math.negate", {0}, -0.0},
        {"math.negate", {-2}, 2},
        {"math.sqrt", {9}, 3},
        {"math.sqrt", {-4}, 0},
        {"math.sqrt", {0}, 0},
        {"math.sqrt", {kNaN}, 0},
        {"math.sin", {0}, 0},
        {"math.cos", {0}, 1},
        {"math.floor", {-1.5}, -2},
        {"math.round", {2.5}, 3},
        {"math.round", {-2.5}, -3},
        {"math.number", {4.25}, 4.25},
        {"math.lerp", {0, 10}, 5},
        {"math.lerp", {0, 10, 1.5}, 15},
        {"math.lerp", {0, 10, -0.5}, -5},
        {"math.clamp", {5, 3, 1}, 3},
        {"math.clamp", {-1, 0, 1}, 0},
        {"math.clamp", {2, 0, 1}, 1},
        {"math.clamp", {0.25, 0, 1}, 0.25},
    };
    for (const MathCase& c : cases) {
        std::vector<Value> inputs;
        for (const double input : c.inputs) {
            inputs.push_back(Value::ofNumber(input));
        }
        const Value result = readPureNode(c.type, inputs);
        // Labels a failure with the first input only; the check for an empty list keeps inputs[0]
        // in range for a case that relies on defaults alone.
        SCOPED_TRACE(std::string(c.type) + " of " + (inputs.empty() ? "" : inputs[0].asString()));
        EXPECT_EQ(result.type, PinType::number);
        EXPECT_TRUE(sameNumber(result.number, c.result)) << result.number << " instead of " << c.result;
    }
}

TEST(MathNodes, RandomStaysInItsRangeAndDrawsOnEveryRead)
{
    // Equal bounds give that bound without drawing.
    for (int read = 0; read < 20; ++read) {
        EXPECT_EQ(readPureNode("math.random", numbers({5, 5})).number, 5.0);
    }

    // Bounds in either order; every read of the output draws anew.
    const auto graph = pureNodeGraph("math.random", numbers({10, 0}), 0);
    GraphEngine engine;
    visual::GraphInstance instance(graph, &engine.api, kGraphSelf);
    std::vector<double> draws;
    for (int read = 0; read < 1000; ++read) {
        draws.push_back(instance.evaluate(1, 0).number);
    }
    // The range is half open: the lower bound may be drawn, the upper one may not, although the
    // node was given 10 as min and 0 as max.
    for (const double draw : draws) {
        ASSERT_GE(draw, 0.0);
        ASSERT_LT(draw, 10.0);
    }
    // Sorting puts equal draws next to each other for adjacent_find and the extremes at both ends.
    // The 1000 draws form 499,500 pairs, so a generator with few distinct values would show up as
    // a repeat.
    std::sort(draws.begin(), draws.end());
    EXPECT_EQ(std::adjacent_find(draws.begin(), draws.end()), draws.end()) << "two reads gave the same draw";
    // Guards against draws bunched in the middle. With an even spread, the chance that all 1000
    // miss the lowest tenth is 0.9 to the power 1000, about 1.7e-46, so this doesn't fail by bad
    // luck.
    EXPECT_LT(draws.front(), 1.0);
    EXPECT_GT(draws.back(), 9.0);

    // One node feeding both inputs of a subtraction is run, and draws, twice.
    const auto both = parseGraph(R"({
        "nodes": [{"id": 1, "type": "math.random"}, {"id": 2, "type": "math.sub"}],
        "links": [{"from": 1, "fromPin": "result", "to": 2, "toPin": "a"},
                  {"from": 1, "fromPin": "result", "to": 2, "toPin": "b"}]
    })");
    visual::GraphInstance bothInstance(both, &engine.api, kGraphSelf);
    EXPECT_NE(bothInstance.evaluate(1, 0).number, 0.0);
}

// Nodes of type "math.number" that note their node index each time they run.
class CountedNumbers {
public:
    // Swaps the definition behind each matching node for a counting copy, which is why the graph
    // must be mutable. The nodes then point into this object, so it has to stay in place and
    // outlive every run of the graph.
    explicit CountedNumbers(const std::shared_ptr<visual::Graph>& graph)
    {
        counted_ = *visual::findNode("math.number");
        // exec.node() is a position in the nodes array; the log stores the id found there, so
        // tests can compare with the ids in their documents. The input is still passed to the
        // output, which gives readers a usable number.
        counted_.body = [runs = runs_](visual::Exec& exec) {
            runs->push_back(exec.instance().graph().nodes[static_cast<std::size_t>(exec.node())].id);
            exec.out(0, exec.in(0));
        };
        for (auto& node : graph->nodes) {
            if (node.def->id == "math.number") {
                node.def = &counted_;
            }
        }
    }

    const std::vector<int>& runs() const { return *runs_; }

private:
    visual::NodeDef counted_;
    // This initialiser runs before the constructor body, so the lambda captures a live list.
    // Shared ownership keeps that list valid for every copy of the body.
    std::shared_ptr<std::vector<int>> runs_ = std::make_shared<std::vector<int>>();
};

struct ReadOrderCase {
    const char* type;
    std::vector<std::string> pins; // fed by numbers 11, 12, ... in this order
    std::vector<int> order;        // ids of the feeding numbers as they are read
};

TEST(MathNodes, ReadInputsInTheirOrder)
{
    // Order shows as soon as a source does something on each run, as math.random does. With the
    // first pin fed by 11, the second by 12 and the third by 13, math.sub reads b before a,
    // math.clamp reads min, max and then value, and var.set reads its value before its name, while
    // var.add starts with the name.
    const std::vector<ReadOrderCase> cases{
        {"math.sub", {"a", "b"}, {12, 11}},
        {"logic.less", {"a", "b"}, {12, 11}},
        {"math.clamp", {"value", "min", "max"}, {12, 13, 11}},
        {"var.set", {"name", "value"}, {12, 11}},
        {"var.add", {"name", "amount"}, {11, 12}},
    };
    for (const ReadOrderCase& c : cases) {
        SCOPED_TRACE(c.type);
        // Pure nodes run when something pulls their output, while the others need an execution
        // link. This flag therefore picks the output pin's name, whether event.start is wired in,
        // and how the graph is driven below.
        const bool action = !visual::findNode(c.type)->pure;
        // In nlohmann::json a brace list becomes an object when each element is a pair starting
        // with a string, and an array otherwise. That makes each node an object and the list
        // around them an array.
        nlohmann::json document{{"nodes",
                                 {{{"id", 1}, {"type", c.type}},
                                  {{"id", 2}, {"type", "data.reroute"}},
                                  {{"id", 3}, {"type", "event.start"}}}},
                                {"links", nlohmann::json::array()}};
        document["links"].push_back(
            {{"from", 1}, {"fromPin", action ? "value" : "result"}, {"to", 2}, {"toPin", "value"}});
        if (action) {
            document["links"].push_back({{"from", 3}, {"fromPin", "exec"}, {"to", 1}, {"toPin", "in"}});
        }
        for (std::size_t i = 0; i < c.pins.size(); ++i) {
            // Ids follow pin order: for math.clamp, 11 feeds value, 12 feeds min and 13 feeds max.
            const int id = 11 + static_cast<int>(i);
            document["nodes"].push_back({{"id", id}, {"type", "math.number"}});
            document["links"].push_back({{"from", id}, {"fromPin", "value"}, {"to", 1}, {"toPin", c.pins[i]}});
        }
        // parseGraph returns a const graph, so a mutable copy is made for CountedNumbers to
        // repoint. The counter is declared before the instance and is thus destroyed after it.
        const auto graph = std::make_shared<visual::Graph>(*parseGraph(document.dump()));
        const CountedNumbers counted(graph);
        GraphEngine engine;
        visual::GraphInstance instance(graph, &engine.api, kGraphSelf);
        if (action) {
            ASSERT_TRUE(instance.start());
        } else {
            // The first argument is a position, not an id: 1 is the data.reroute with id 2, whose
            // link pulls the node under test.
            instance.evaluate(1, 0);
        }
        EXPECT_EQ(counted.runs(), c.order);
    }
}

struct CompareCase {
    const char* type;
    double a;
    double b;
    bool result;
};

TEST(LogicNodes, CompareWithinTheToleranceAndNeverWithNaN)
{
    // The pairs bracket the tolerance of equality: a gap of 0.00001 at 1 counts as different, a
    // gap of 0.0000001 as equal.
    std::vector<CompareCase> cases{
        {"logic.less", 1, 2, true},           {"logic.less", 2, 2, false},
        {"logic.lessEq", 2, 2, true},         {"logic.greater", 1, 2, false},
        {"logic.greater", 3, 2, true},        {"logic.greaterEq", 2, 2, true},
        {"logic.equal", 1, 1.00001, false},   {"logic.equal", 1, 1.0000001, true},
        {"logic.notEqual", 1, 1.00001, true}, {"logic.notEqual", 1, 1.0000001, false},
    };
    // Adds NaN on either side for each of the six types. All expect false, even logic.notEqual,
    // where the C++ operator != would give true.
    for (const char* type :
         {"logic.less", "logic.lessEq", "logic.greater", "logic.greaterEq", "logic.equal", "logic.notEqual"}) {
        cases.push_back({type, kNaN, 1, false});
        cases.push_back({type, 1, kNaN, false});
    }
    for (const CompareCase& c : cases) {
        // std::to_string keeps six decimals, so 1.0000001 appears as 1.000000 in a failure
        // message.
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.a) + " " + std::to_string(c.b));
        const Value result = readPureNode(c.type, numbers({c.a, c.b}));
        EXPECT_EQ(result.type, PinType::boolean);
        EXPECT_EQ(result.asBool(), c.result);
    }

    // A sum that misses 3.3 in the last bit still equals it.
    const auto sum = parseGraph(R"({
        "nodes": [{"id": 1, "type": "math.add", "inputs": {"a": 1.1, "b": 2.2}},
                  {"id": 2, "type": "logic.equal", "inputs": {"b": 3.3}}, {"id": 3, "type": "data.reroute"}],
        "links": [{"from": 1, "fromPin": "result", "to": 2, "toPin": "a"},
                  {"from": 2, "fromPin": "result", "to": 3, "toPin": "value"}]
    })");
    GraphEngine engine;
    visual::GraphInstance instance(sum, &engine.api, kGraphSelf);
    // Checks the premise: in doubles the sum is 3.3000000000000004 or the like, not 3.3. Were they
    // equal, the check below would pass without using the tolerance.
    ASSERT_NE(1.1 + 2.2, 3.3);
    EXPECT_TRUE(instance.evaluate(2, 0).asBool());
}

struct TruthCase {
    const char* type;
    std::vector<Value> inputs;
    Value result;
};

TEST(LogicNodes, CombineTruthValuesAndSelectValues)
{
    const Value yes = Value::ofBool(true);
    const Value no = Value::ofBool(false);
    // Inputs of other types are read as truth values: the text "0" is false and the number 2 is
    // true. logic.select hands on the chosen value with its own type, so a vector and a text can
    // share one node without either being converted.
    const std::vector<TruthCase> cases{
        {"logic.and", {yes, yes}, yes},
        {"logic.and", {yes, no}, no},
        {"logic.and", {no, yes}, no},
        {"logic.or", {no, no}, no},
        {"logic.or", {no, yes}, yes},
        {"logic.or", {yes, no}, yes},
        {"logic.not", {no}, yes},
        {"logic.not", {Value::ofString("0")}, yes},
        {"logic.select", {yes, Value::ofVec3({1, 2, 3}), Value::ofString("b")}, Value::ofVec3({1, 2, 3})},
        {"logic.select", {no, Value::ofVec3({1, 2, 3}), Value::ofString("b")}, Value::ofString("b")},
        {"logic.select", {Value::ofNumber(2), Value::ofEntity(4), Value::ofNumber(1)}, Value::ofEntity(4)},
    };
    for (const TruthCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.inputs[0].asString());
        const Value result = readPureNode(c.type, c.inputs);
        // The type is checked apart from the text because text alone can't tell a boolean true
        // from the string "true".
        EXPECT_EQ(result.type, c.result.type);
        EXPECT_EQ(result.asString(), c.result.asString());
    }
}

struct SkipCase {
    const char* type;
    const char* deciding;  // the input that decides alone
    const char* skipped;   // the input a random number feeds
    const char* decides;   // a value of `deciding` that leaves `skipped` unread
    const char* needsMore; // one that reads it
};

TEST(LogicNodes, SkippedInputsDoNotRunTheirSource)
{
    // logic.select has two rows because either branch can be the unread one: a true condition
    // leaves b alone, a false one leaves a alone.
    const std::vector<SkipCase> cases{
        {"logic.and", "a", "b", "false", "true"},
        {"logic.or", "a", "b", "true", "false"},
        {"logic.select", "condition", "b", "true", "false"},
        {"logic.select", "condition", "a", "false", "true"},
    };
    for (const SkipCase& c : cases) {
        for (const bool skips : {true, false}) {
            SCOPED_TRACE(std::string(c.type) + " " + c.skipped + (skips ? " skipped" : " read"));
            // The deciding value is pasted in without quotes, so "false" becomes a JSON boolean
            // and not a text. The random node draws from 5 to 6, which lets a single comparison
            // with 5 tell whether it ran.
            const auto graph = parseGraph(std::string(R"({"nodes": [
                {"id": 1, "type": ")") + c.type +
                                          R"(", "inputs": {")" + c.deciding + R"(": )" +
                                          (skips ? c.decides : c.needsMore) + R"(}},
                {"id": 2, "type": "math.random", "inputs": {"min": 5, "max": 6}},
                {"id": 3, "type": "data.reroute"}],
                "links": [{"from": 2, "fromPin": "result", "to": 1, "toPin": ")" +
                                          c.skipped + R"("},
                          {"from": 1, "fromPin": "result", "to": 3, "toPin": "value"}]})");
            GraphEngine engine;
            visual::GraphInstance instance(graph, &engine.api, kGraphSelf);
            // Both calls take positions in the nodes array: 2 is the data.reroute with id 3, which
            // pulls the logic node, and 1 below is the random node with id 2. Pulling the random
            // node directly would run it in every case.
            instance.evaluate(2, 0);
            // The random node's output keeps its start value until the node runs.
            EXPECT_EQ(instance.output(1, 0).number >= 5.0, !skips);
        }
    }
}

TEST(VariableNodes, SetReadsItsValueOnceWhateverTheVariablesType)
{
    // Each declared type may convert the incoming number differently, but none may fetch it again
    // to do so.
    for (const char* type : {"number", "bool", "vec3", "string", "entity"}) {
        SCOPED_TRACE(type);
        const auto graph = std::make_shared<visual::Graph>(*parseGraph(std::string(R"({
            "variables": [{"name": "v", "type": ")") + type + R"("}],
            "nodes": [{"id": 1, "type": "event.start"}, {"id": 2, "type": "var.set", "inputs": {"name": "v"}},
                      {"id": 11, "type": "math.number", "inputs": {"value": 3}}],
            "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                      {"from": 11, "fromPin": "value", "to": 2, "toPin": "value"}]})"));
        const CountedNumbers counted(graph);
        GraphEngine engine;
        visual::GraphInstance instance(graph, &engine.api, kGraphSelf);
        ASSERT_TRUE(instance.start());
        // The braces make a list holding the single id 11, not eleven elements. A second read of
        // the input would log 11 twice.
        EXPECT_EQ(counted.runs(), std::vector<int>{11});
    }
}

struct VariableCase {
    const char* name;
    const char* variables; // the document's declarations
    // A fragment without the node's own braces or id; the test puts "id": 2 in front of it and
    // closes the object after it.
    const char* node;      // the writing node's type and inputs
    const char* variable;
    PinType type;
    // The text expected in three places: the writing node's output, the stored variable and what
    // var.get returns.
    const char* text;
};

TEST(VariableNodes, StoreInTheVariablesTypeThenRunOn)
{
    // var.add leaves a number behind whatever the declared type: the text "7" becomes 8, and the
    // vector (3, 0, 4) counts as its length 5, so adding -1 gives 4. An undeclared variable starts
    // from 0 and the amount defaults to 1. var.set converts to number, bool, vec3 and string
    // variables: 2 fills all three components, and a text with two components stores zeros over
    // the old (1, 1, 1). An entity variable instead takes on the type of the text or vector
    // written to it, and the text "4" makes an undeclared variable a number.
    const std::vector<VariableCase> cases{
        {"add to undeclared", "[]", R"("type": "var.add", "inputs": {"name": "score"})", "score", PinType::number, "1"},
        {"add to text", R"([{"name": "t", "type": "string", "value": "7"}])",
         R"("type": "var.add", "inputs": {"name": "t", "amount": 1})", "t", PinType::number, "8"},
        {"add to vector", R"([{"name": "v", "type": "vec3", "value": [3, 0, 4]}])",
         R"("type": "var.add", "inputs": {"name": "v", "amount": -1})", "v", PinType::number, "4"},
        {"text into number", R"([{"name": "n", "type": "number", "value": 1}])",
         R"("type": "var.set", "inputs": {"name": "n", "value": "3"})", "n", PinType::number, "3"},
        {"number into vector", R"([{"name": "v", "type": "vec3"}])",
         R"("type": "var.set", "inputs": {"name": "v", "value": 2})", "v", PinType::vec3, "(2, 2, 2)"},
        {"text into vector", R"([{"name": "v", "type": "vec3"}])",
         R"("type": "var.set", "inputs": {"name": "v", "value": "1, 2, 3"})", "v", PinType::vec3, "(1, 2, 3)"},
        {"bad text into vector", R"([{"name": "v", "type": "vec3", "value": [1, 1, 1]}])",
         R"("type": "var.set", "inputs": {"name": "v", "value": "1, 2"})", "v", PinType::vec3, "(0, 0, 0)"},
        {"number into bool", R"([{"name": "b", "type": "bool"}])",
         R"("type": "var.set", "inputs": {"name": "b", "value": 0.5})", "b", PinType::boolean, "true"},
        {"number into text", R"([{"name": "s", "type": "string"}])",
         R"("type": "var.set", "inputs": {"name": "s", "value": 2.5})", "s", PinType::string, "2.500"},
        {"text into entity", R"([{"name": "e", "type": "entity"}])",
         R"("type": "var.set", "inputs": {"name": "e", "value": "hello"})", "e", PinType::string, "hello"},
        {"vector into entity", R"([{"name": "e", "type": "entity"}])",
         R"("type": "var.set", "inputs": {"name": "e", "value": [1, 2, 3]})", "e", PinType::vec3, "(1, 2, 3)"},
        {"text into undeclared", "[]", R"("type": "var.set", "inputs": {"name": "fresh", "value": "4"})", "fresh",
         PinType::number, "4"},
    };
    for (const VariableCase& c : cases) {
        SCOPED_TRACE(c.name);
        GraphEngine engine;
        // The probe behind "then" notes the written output; "var.get" reads back.
        const ProbedGraph graph(std::string(R"({"variables": )") + c.variables + R"(,
            "nodes": [{"id": 1, "type": "event.start"}, {"id": 2, )" +
                                    c.node + R"(},
                      {"id": 3, "type": "flow.reroute"},
                      {"id": 4, "type": "var.get", "inputs": {"name": ")" +
                                    c.variable + R"("}},
                      {"id": 5, "type": "data.reroute"}],
            "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                      {"from": 2, "fromPin": "then", "to": 3, "toPin": "in"},
                      {"from": 4, "fromPin": "value", "to": 5, "toPin": "value"}]})",
                                {2, 1});
        // The graph's nodes point at the probe inside the ProbedGraph, so that object is declared
        // first and outlives the instance.
        visual::GraphInstance instance(graph.graph(), &engine.api, kGraphSelf);
        ASSERT_TRUE(instance.start());
        // A single entry means "then" fired exactly once.
        EXPECT_EQ(graph.log().runs, std::vector<int>{3});
        // The probe read this output while it ran, so the value must have been written before
        // execution moved on, not merely by the end of start().
        EXPECT_EQ(graph.log().watched, std::vector<std::string>{c.text});
        const Value& stored = instance.variable(c.variable);
        EXPECT_EQ(stored.type, c.type);
        EXPECT_EQ(stored.asString(), c.text);
        // Position 4 is the data.reroute with id 5. Pulling it runs var.get, which no execution
        // link reaches, and shows that type and text survive the way back through a link.
        const Value read = instance.evaluate(4, 0);
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(read.asString(), c.text);
    }
}

} // namespace
} // namespace orvane::test
