// Event and flow-control nodes, run as small graphs with probes on their outputs.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/script/GraphInstance.h>

#include "scripting/graph/GraphTestSupport.h"

namespace orvane::test {
namespace {

// An "event.every" with the given interval and a probe behind it; the steps (1-based)
// on which it fired.
std::vector<int> everyFirings(const std::string& seconds, float dt, int steps)
{
    // The instance below is given a pointer to engine.api, so the engine is declared first and
    // outlives it.
    GraphEngine engine;
    // The interval is pasted in as raw JSON, so "0.5" becomes the number 0.5 and not a string.
    const ProbedGraph graph(R"({
        "nodes": [{"id": 1, "type": "event.every", "inputs": {"seconds": )" +
                            seconds + R"(}},
                  {"id": 2, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"}]
    })");
    visual::GraphInstance instance(graph.graph(), &engine.api, kGraphSelf);
    std::vector<int> fired;
    for (int step = 1; step <= steps; ++step) {
        // The log grows over all updates, so a step has fired when it added entries. It is listed
        // once, however many it added.
        const std::size_t before = graph.log().runs.size();
        // ASSERT would not compile here: it returns without a value, and this function returns a
        // vector.
        EXPECT_TRUE(instance.update(dt));
        if (graph.log().runs.size() > before) {
            fired.push_back(step);
        }
    }
    return fired;
}

TEST(EventNodes, EveryFiresOncePerIntervalAndKeepsTheRemainder)
{
    // Sixty steps of kGraphStep make one second. The 125 steps hold two full intervals, ending at
    // 60 and 120, and five steps over. A second firing after 120 would show that the first one
    // dropped its remainder.
    EXPECT_EQ(everyFirings("1", kGraphStep, 125), (std::vector<int>{60, 120}));
    // An interval of zero is valid input: it fires in every step and neither fails the update nor
    // keeps it looping.
    EXPECT_EQ(everyFirings("0", kGraphStep, 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(everyFirings("0.5", 2.0f, 3), (std::vector<int>{1, 2, 3}));
}

// Nodes 1 and 2 differ only in the case of the key name, and node 5 has no name set. Probes 20 and
// 50 are absent from the expected runs: key names match by exact case, and a timeline event
// without a name stays silent.
TEST(EventNodes, KeyActionAndTimelineEventsFireOnTheirInput)
{
    GraphEngine engine;
    const ProbedGraph graph(R"({
        "nodes": [{"id": 1, "type": "event.key", "inputs": {"key": "E"}}, {"id": 10, "type": "flow.reroute"},
                  {"id": 2, "type": "event.key", "inputs": {"key": "e"}}, {"id": 20, "type": "flow.reroute"},
                  {"id": 3, "type": "event.action", "inputs": {"action": "Fire"}}, {"id": 30, "type": "flow.reroute"},
                  {"id": 4, "type": "event.timeline", "inputs": {"name": "door"}}, {"id": 40, "type": "flow.reroute"},
                  {"id": 5, "type": "event.timeline"}, {"id": 50, "type": "flow.reroute"},
                  {"id": 6, "type": "event.update"}, {"id": 60, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 10, "toPin": "in"},
                  {"from": 2, "fromPin": "exec", "to": 20, "toPin": "in"},
                  {"from": 3, "fromPin": "exec", "to": 30, "toPin": "in"},
                  {"from": 4, "fromPin": "exec", "to": 40, "toPin": "in"},
                  {"from": 5, "fromPin": "exec", "to": 50, "toPin": "in"},
                  {"from": 6, "fromPin": "exec", "to": 60, "toPin": "in"}]
    })",
                            {6, 1});
    visual::GraphInstance instance(graph.graph(), &engine.api, kGraphSelf);
    // With no input set, the first update gives the baseline: event.update fires and the input
    // events do not.
    ASSERT_TRUE(instance.update(kGraphStep));
    EXPECT_EQ(graph.log().runs, std::vector<int>{60});
    EXPECT_EQ(graph.log().watched[0], "0.017"); // "dt", the step

    engine.keysPressed = {5}; // "E"
    engine.actionsPressed = {"Fire"};
    engine.markersPassed = {"door", ""};
    // The log is not cleared between updates: the first 60 in the expected list comes from the
    // update above, the other four entries from this one.
    ASSERT_TRUE(instance.update(kGraphStep));
    // Update events first, then key, action and timeline, each in node order.
    EXPECT_EQ(graph.log().runs, (std::vector<int>{60, 60, 10, 30, 40}));
}

// A collision is an entry of its own and runs the graph at once, with no start or update before
// it. The probe watches output 1 of the event.
TEST(EventNodes, CollisionPassesTheOtherEntity)
{
    GraphEngine engine;
    const ProbedGraph graph(R"({
        "nodes": [{"id": 1, "type": "event.collision"}, {"id": 2, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"}]
    })",
                            {1, 1});
    visual::GraphInstance instance(graph.graph(), &engine.api, kGraphSelf);
    ASSERT_TRUE(instance.collision(9));
    EXPECT_EQ(graph.log().watched, std::vector<std::string>{"#9"});
}

// One range for flow.for. The bounds are JSON text because they are pasted into the document and
// so pass through the parser; the indexes are the texts of the index output, one per body run.
struct LoopCase {
    const char* first;
    const char* last;
    std::vector<std::string> indexes;
};

TEST(FlowNodes, ForRunsTheTruncatedRangeThenCompleted)
{
    // Both bounds are first cut toward zero: 2.9..4.2 becomes 2..4, and -1.5 becomes -1 where
    // rounding down would give -2. 1e300 saturates to the largest int64, 9223372036854775807,
    // which as a double is 9223372036854775808. That range holds one index, so the loop has to end
    // without counting past it, as signed overflow is undefined.
    const std::vector<LoopCase> cases{
        {"2.9", "4.2", {"2", "3", "4"}},
        {"-1.5", "-1.5", {"-1"}},
        {"5", "4", {}},
        {"1e300", "1e300", {"9223372036854775808.000"}},
        {"-1e300", "-1e300", {"-9223372036854775808.000"}},
    };
    for (const LoopCase& c : cases) {
        GraphEngine engine;
        const ProbedGraph graph(std::string(R"({
            "nodes": [{"id": 1, "type": "event.start"},
                      {"id": 2, "type": "flow.for", "inputs": {"first": )") +
                                    c.first + R"(, "last": )" + c.last + R"(}},
                      {"id": 3, "type": "flow.reroute"}, {"id": 4, "type": "flow.reroute"}],
            "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                      {"from": 2, "fromPin": "body", "to": 3, "toPin": "in"},
                      {"from": 2, "fromPin": "completed", "to": 4, "toPin": "in"}]
        })",
                                {2, 1});
        visual::GraphInstance instance(graph.graph(), &engine.api, kGraphSelf);
        ASSERT_TRUE(instance.start()) << c.first;
        std::vector<std::string> indexes;
        // Entry i of both lists belongs to the same probe run. Node 4 logs the index too, on
        // completion, so its entry is left out.
        for (std::size_t i = 0; i < graph.log().runs.size(); ++i) {
            if (graph.log().runs[i] == 3) {
                indexes.push_back(graph.log().watched[i]);
            }
        }
        EXPECT_EQ(indexes, c.indexes) << c.first << ".." << c.last;
        ASSERT_FALSE(graph.log().runs.empty());
        // The completed output fires last, also for 5..4, whose body does not run.
        EXPECT_EQ(graph.log().runs.back(), 4) << c.first << ".." << c.last;
    }
}

// The loop's own limit is not an error: it cuts the range short, still fires the completed output,
// and start() succeeds.
TEST(FlowNodes, ForStopsAfterAHundredThousandRunsAndSkipsNaNBounds)
{
    GraphEngine engine;
    const ProbedGraph graph(R"({
        "nodes": [{"id": 1, "type": "event.start"}, {"id": 5, "type": "event.update"},
                  {"id": 2, "type": "flow.for", "inputs": {"first": 0, "last": 1e9}},
                  {"id": 3, "type": "flow.reroute"}, {"id": 4, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "body", "to": 3, "toPin": "in"},
                  {"from": 2, "fromPin": "completed", "to": 4, "toPin": "in"}]
    })");
    visual::GraphInstance instance(graph.graph(), &engine.api, kGraphSelf);
    ASSERT_TRUE(instance.start());
    // Indexes 0 to 99,999 make 100,000 body runs, and the completed output adds one.
    ASSERT_EQ(graph.log().runs.size(), 100'001u);
    EXPECT_EQ(graph.log().runs.back(), 4);

    // NaN cannot be written in a file; it arrives through a link, here set directly.
    auto nanGraph = std::make_shared<visual::Graph>(*graph.graph());
    // Index 2 is the third node in the file, the loop with id 2. Its input slots are in, first and
    // last, so 1 and 2 hold the bounds. The write goes to a copy and leaves the first graph as it
    // was.
    nanGraph->nodes[2].inputs[1] = visual::Value::ofNumber(std::nan(""));
    nanGraph->nodes[2].inputs[2] = visual::Value::ofNumber(std::nan(""));
    visual::GraphInstance nanInstance(nanGraph, &engine.api, kGraphSelf);
    ASSERT_TRUE(nanInstance.start());
    // One entry more than before, so the completed output ran alone. NaN has to be caught before
    // the conversion to an integer: saturatingInt64 turns it into 0, and a range 0..0 would run
    // the body once.
    EXPECT_EQ(graph.log().runs.size(), 100'002u);
    EXPECT_EQ(graph.log().runs.back(), 4);
}

// The sequence fires its four outputs in turn, so one update drives all four flow nodes. The probe
// of A is node 40 and that of B node 41. One instance makes all the updates, because doOnce and
// flipFlop are tested on what they keep between them.
TEST(FlowNodes, DoOnceFlipFlopGateAndBranch)
{
    GraphEngine engine;
    // Each update runs doOnce, flipFlop (A 10, B 11), a closed gate and a branch.
    const ProbedGraph graph(R"({
        "nodes": [{"id": 1, "type": "event.update"}, {"id": 2, "type": "flow.sequence"},
                  {"id": 3, "type": "flow.doOnce"}, {"id": 30, "type": "flow.reroute"},
                  {"id": 4, "type": "flow.flipFlop"}, {"id": 40, "type": "flow.reroute"},
                  {"id": 41, "type": "flow.reroute"},
                  {"id": 5, "type": "flow.gate", "inputs": {"open": false}}, {"id": 50, "type": "flow.reroute"},
                  {"id": 6, "type": "flow.branch", "inputs": {"condition": true}},
                  {"id": 60, "type": "flow.reroute"}, {"id": 61, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "then0", "to": 3, "toPin": "in"},
                  {"from": 2, "fromPin": "then1", "to": 4, "toPin": "in"},
                  {"from": 2, "fromPin": "then2", "to": 5, "toPin": "in"},
                  {"from": 2, "fromPin": "then3", "to": 6, "toPin": "in"},
                  {"from": 3, "fromPin": "then", "to": 30, "toPin": "in"},
                  {"from": 4, "fromPin": "a", "to": 40, "toPin": "in"},
                  {"from": 4, "fromPin": "b", "to": 41, "toPin": "in"},
                  {"from": 5, "fromPin": "then", "to": 50, "toPin": "in"},
                  {"from": 6, "fromPin": "true", "to": 60, "toPin": "in"},
                  {"from": 6, "fromPin": "false", "to": 61, "toPin": "in"}]
    })",
                            {4, 2});
    visual::GraphInstance instance(graph.graph(), &engine.api, kGraphSelf);
    for (int step = 0; step < 4; ++step) {
        ASSERT_TRUE(instance.update(kGraphStep));
    }
    std::vector<int> flips;
    std::vector<std::string> isA;
    // The watched output of the flipFlop is logged with the other branches' probes as well, so it
    // is read only where one of the flipFlop's own probes ran.
    for (std::size_t i = 0; i < graph.log().runs.size(); ++i) {
        if (graph.log().runs[i] == 40 || graph.log().runs[i] == 41) {
            flips.push_back(graph.log().runs[i]);
            isA.push_back(graph.log().watched[i]);
        }
    }
    EXPECT_EQ(flips, (std::vector<int>{40, 41, 40, 41}));
    EXPECT_EQ(isA, (std::vector<std::string>{"true", "false", "true", "false"}));
    // Over four updates doOnce passes once, the closed gate never, and the branch takes its true
    // output four times.
    EXPECT_EQ(std::count(graph.log().runs.begin(), graph.log().runs.end(), 30), 1);
    EXPECT_EQ(std::count(graph.log().runs.begin(), graph.log().runs.end(), 50), 0);
    EXPECT_EQ(std::count(graph.log().runs.begin(), graph.log().runs.end(), 60), 4);
    EXPECT_EQ(std::count(graph.log().runs.begin(), graph.log().runs.end(), 61), 0);
}

TEST(FlowNodes, DoOnceOpensAgainOnReset)
{
    GraphEngine engine;
    const ProbedGraph graph(R"({
        "nodes": [{"id": 1, "type": "event.update"}, {"id": 2, "type": "flow.doOnce"},
                  {"id": 3, "type": "flow.reroute"}, {"id": 4, "type": "data.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 4, "fromPin": "value", "to": 2, "toPin": "reset"},
                  {"from": 2, "fromPin": "then", "to": 3, "toPin": "in"}]
    })");
    // The probes stay those of `graph`; only the stored reset value changes.
    const auto changing = std::make_shared<visual::Graph>(*graph.graph());
    // The instance shares this graph with the test, so a value written between two updates is seen
    // by the next one. Index 3 below is the data node with id 4.
    visual::GraphInstance instance(changing, &engine.api, kGraphSelf);
    std::vector<int> passed;
    for (int run = 1; run <= 3; ++run) {
        // The reset input reads a data node's stored value: false, false, true.
        changing->nodes[3].inputs[0] = visual::Value::ofBool(run == 3);
        const std::size_t before = graph.log().runs.size();
        ASSERT_TRUE(instance.update(kGraphStep));
        if (graph.log().runs.size() > before) {
            passed.push_back(run);
        }
    }
    // Run 1 passes as the first, run 2 is held back, and run 3 passes in the same update in which
    // the reset reads true.
    EXPECT_EQ(passed, (std::vector<int>{1, 3}));
}

TEST(FlowNodes, TwoDelaysInOneStepBothComplete)
{
    GraphEngine engine;
    // The sequence enters the same delay twice within start(). Each entry becomes a pending
    // continuation of its own; neither replaces or restarts the other. With no seconds given, the
    // delay lasts one second.
    const ProbedGraph graph(R"({
        "nodes": [{"id": 1, "type": "event.start"}, {"id": 2, "type": "flow.sequence"},
                  {"id": 3, "type": "flow.delay"}, {"id": 4, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "then0", "to": 3, "toPin": "in"},
                  {"from": 2, "fromPin": "then1", "to": 3, "toPin": "in"},
                  {"from": 3, "fromPin": "completed", "to": 4, "toPin": "in"}]
    })");
    visual::GraphInstance instance(graph.graph(), &engine.api, kGraphSelf);
    ASSERT_TRUE(instance.start());
    // Steps 1 to 59 stay short of the second; the 60th, below, completes both delays.
    for (int step = 1; step < 60; ++step) {
        ASSERT_TRUE(instance.update(kGraphStep));
    }
    EXPECT_TRUE(graph.log().runs.empty());
    ASSERT_TRUE(instance.update(kGraphStep));
    EXPECT_EQ(graph.log().runs, (std::vector<int>{4, 4}));
}

TEST(FlowNodes, SequenceRunsNothingMoreAfterAFailure)
{
    GraphEngine engine;
    // Node 3 triggers itself, so the first output of the sequence ends in a failure. The sequence
    // has to notice that before it fires the second one, or node 4 would run in a graph that has
    // already failed.
    const ProbedGraph graph(R"({
        "nodes": [{"id": 1, "type": "event.start"}, {"id": 2, "type": "flow.sequence"},
                  {"id": 3, "type": "flow.reroute"}, {"id": 4, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "then0", "to": 3, "toPin": "in"},
                  {"from": 3, "fromPin": "then", "to": 3, "toPin": "in"},
                  {"from": 2, "fromPin": "then1", "to": 4, "toPin": "in"}]
    })");
    visual::GraphInstance instance(graph.graph(), &engine.api, kGraphSelf);
    EXPECT_FALSE(instance.start());
    EXPECT_EQ(std::count(graph.log().runs.begin(), graph.log().runs.end(), 4), 0);
}

TEST(FlowNodes, ValueReroutePassesAVectorOn)
{
    GraphEngine engine;
    // No event is needed: evaluate() pulls the value through the link on demand, without start()
    // or update().
    const auto graph = parseGraph(R"({
        "nodes": [{"id": 1, "type": "data.reroute", "inputs": {"value": [1, 2, 3]}},
                  {"id": 2, "type": "data.reroute"}],
        "links": [{"from": 1, "fromPin": "value", "to": 2, "toPin": "value"}]
    })");
    visual::GraphInstance instance(graph, &engine.api, kGraphSelf);
    const visual::Value passed = instance.evaluate(1, 0);
    // The type is checked apart from the text, as a string could read "(1, 2, 3)" as well.
    EXPECT_EQ(passed.type, visual::PinType::vec3);
    EXPECT_EQ(passed.asString(), "(1, 2, 3)");
}

} // namespace
} // namespace orvane::test
