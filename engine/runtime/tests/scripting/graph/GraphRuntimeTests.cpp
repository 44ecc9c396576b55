// Running graphs: events, delays, the limits that stop hostile graphs, and how node
// bodies read entity inputs.

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/script/GraphInstance.h>
#include <orvane/script/NodeCatalogue.h>

#include "scripting/graph/GraphTestSupport.h"

namespace orvane::test {
namespace {

// Shared by the tests below; it has to match the message of the runtime word for word.
constexpr const char* kNestingText = "execution nested too deeply (a node triggers itself?)";

TEST(GraphRuntime, RunsUpdateEventsInNodeOrderWithoutAStartEvent)
{
    GraphEngine engine;
    // The links name node 2 first, yet 10 runs before 20: the order comes from the node list and
    // not from the links.
    const ProbedGraph graph(R"({
        "nodes": [{"id": 1, "type": "event.update"}, {"id": 10, "type": "flow.reroute"},
                  {"id": 2, "type": "event.update"}, {"id": 20, "type": "flow.reroute"}],
        "links": [{"from": 2, "fromPin": "exec", "to": 20, "toPin": "in"},
                  {"from": 1, "fromPin": "exec", "to": 10, "toPin": "in"}]
    })");
    visual::GraphInstance instance(graph.graph(), &engine.api, kGraphSelf);
    EXPECT_TRUE(instance.start());
    EXPECT_TRUE(instance.update(kGraphStep));
    EXPECT_TRUE(instance.update(kGraphStep));
    EXPECT_EQ(graph.log().runs, (std::vector<int>{10, 20, 10, 20}));
    EXPECT_TRUE(instance.error().empty());
}

TEST(GraphRuntime, RunsDelaysInALaterUpdate)
{
    GraphEngine engine;
    // A delay of zero still waits for the next update. The first update arms it and logs nothing;
    // the second completes it and arms a new one that waits again, which leaves one entry and not
    // two.
    const ProbedGraph zero(R"({
        "nodes": [{"id": 1, "type": "event.update"}, {"id": 2, "type": "flow.delay", "inputs": {"seconds": 0}},
                  {"id": 3, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "completed", "to": 3, "toPin": "in"}]
    })");
    visual::GraphInstance immediate(zero.graph(), &engine.api, kGraphSelf);
    ASSERT_TRUE(immediate.update(kGraphStep));
    EXPECT_TRUE(zero.log().runs.empty());
    ASSERT_TRUE(immediate.update(kGraphStep));
    EXPECT_EQ(zero.log().runs.size(), 1u);

    const ProbedGraph second(R"({
        "nodes": [{"id": 1, "type": "event.start"}, {"id": 2, "type": "flow.delay"}, {"id": 3, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "completed", "to": 3, "toPin": "in"}]
    })");
    visual::GraphInstance delayed(second.graph(), &engine.api, kGraphSelf);
    ASSERT_TRUE(delayed.start());
    // The delay is armed in start() and counts the time of the updates. Sixty float steps need not
    // add up to exactly one second, so this pins completion to step 60 and not 61.
    for (int step = 1; step <= 60; ++step) {
        ASSERT_TRUE(delayed.update(kGraphStep));
        EXPECT_EQ(second.log().runs.size(), step == 60 ? 1u : 0u) << "step " << step;
    }
}

TEST(GraphRuntime, StopsEndlessLoopsAndLeavesOtherInstancesRunning)
{
    GraphEngine engine;
    // 100,000 outer iterations of 10 inner ones: far beyond the runs of one entry.
    const ProbedGraph endless(R"({
        "nodes": [{"id": 1, "type": "event.update"},
                  {"id": 2, "type": "flow.for", "inputs": {"first": 0, "last": 1e9}},
                  {"id": 3, "type": "flow.for"}, {"id": 4, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "body", "to": 3, "toPin": "in"},
                  {"from": 3, "fromPin": "body", "to": 4, "toPin": "in"}]
    })");
    const ProbedGraph calm(R"({
        "nodes": [{"id": 1, "type": "event.update"}, {"id": 2, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"}]
    })");
    // Each outer pass costs 11 runs, the inner loop and ten probes. Against the cap of 250,000
    // runs the graph is stopped after about 22,700 passes, long before the 100,000 at which the
    // outer loop would end by itself.
    visual::GraphInstance looping(endless.graph(), &engine.api, kGraphSelf);
    visual::GraphInstance other(calm.graph(), &engine.api, kGraphSelf + 1);
    EXPECT_FALSE(looping.update(kGraphStep));
    EXPECT_EQ(looping.error(), "too many nodes ran in one step (an endless loop?)");
    EXPECT_TRUE(other.update(kGraphStep));
    // A failed instance does not recover in the next update, while the other one keeps its own
    // count and error state and goes on.
    EXPECT_FALSE(looping.update(kGraphStep));
    EXPECT_TRUE(other.update(kGraphStep));
    EXPECT_EQ(calm.log().runs.size(), 2u);
}

TEST(GraphRuntime, CountsEveryDueContinuationOfAnUpdateAgainstOneCap)
{
    GraphEngine engine;
    // 4,000 zero delays that each run 100 probes and arm themselves again: about
    // 400,000 runs in every update, each continuation well below the cap on its own.
    const ProbedGraph rearming(R"({
        "nodes": [{"id": 1, "type": "event.start"},
                  {"id": 2, "type": "flow.for", "inputs": {"first": 1, "last": 4000}},
                  {"id": 3, "type": "flow.delay", "inputs": {"seconds": 0}},
                  {"id": 4, "type": "flow.for", "inputs": {"first": 1, "last": 100}},
                  {"id": 5, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "body", "to": 3, "toPin": "in"},
                  {"from": 3, "fromPin": "completed", "to": 4, "toPin": "in"},
                  {"from": 4, "fromPin": "body", "to": 5, "toPin": "in"},
                  {"from": 4, "fromPin": "completed", "to": 3, "toPin": "in"}]
    })");
    // In start() about 4,000 runs leave 4,000 pending delays, below the limit of 4,096, so it
    // succeeds. In the update each continuation costs 102 runs: the loop, 100 probes and the delay
    // that is armed again. Together they would need 408,000, so the cap of 250,000 is met after
    // about 2,450 of them.
    visual::GraphInstance instance(rearming.graph(), &engine.api, kGraphSelf);
    ASSERT_TRUE(instance.start());
    // The count has to go on over all continuations of the update; starting it anew for each would
    // let the whole 408,000 through.
    EXPECT_FALSE(instance.update(kGraphStep));
    EXPECT_EQ(instance.error(), "too many nodes ran in one step (an endless loop?)");
    EXPECT_LE(rearming.log().runs.size(), visual::GraphInstance::kMaxRunsPerCall);
}

TEST(GraphRuntime, ACalmGraphKeepsRunningPastTheCapInTotal)
{
    GraphEngine engine;
    const ProbedGraph calm(R"({
        "nodes": [{"id": 1, "type": "event.update"},
                  {"id": 2, "type": "flow.for", "inputs": {"first": 1, "last": 1000}},
                  {"id": 3, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "body", "to": 3, "toPin": "in"}]
    })");
    visual::GraphInstance instance(calm.graph(), &engine.api, kGraphSelf);
    ASSERT_TRUE(instance.start());
    // Each update makes 1,001 runs, the loop and its 1,000 bodies. After 250 updates the total is
    // past 250,000, so the later ones would fail if the count were not started anew on each call.
    for (int step = 0; step < 300; ++step) {
        ASSERT_TRUE(instance.update(kGraphStep)) << "step " << step << ": " << instance.error();
    }
    EXPECT_EQ(calm.log().runs.size(), 300'000u);
}

TEST(GraphRuntime, FailsATextThatGrowsPastTheLimit)
{
    GraphEngine engine;
    // s = s .. s, 24 times: 32 MiB without a limit.
    visual::GraphInstance instance(parseGraph(R"({
        "variables": [{"name": "s", "type": "string", "value": "ab"}],
        "nodes": [{"id": 1, "type": "event.start"},
                  {"id": 2, "type": "flow.for", "inputs": {"first": 1, "last": 24}},
                  {"id": 3, "type": "var.set", "inputs": {"name": "s"}},
                  {"id": 4, "type": "text.concat"},
                  {"id": 5, "type": "var.get", "inputs": {"name": "s"}}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "body", "to": 3, "toPin": "in"},
                  {"from": 4, "fromPin": "text", "to": 3, "toPin": "value"},
                  {"from": 5, "fromPin": "value", "to": 4, "toPin": "a"},
                  {"from": 5, "fromPin": "value", "to": 4, "toPin": "b"}]
    })"),
                                   &engine.api, kGraphSelf);
    // The text starts with 2 bytes and doubles in each pass: 19 passes give 1,048,576 bytes,
    // exactly the limit, and the 20th would give twice that. The failure therefore comes well
    // before the loop's 24 passes are over.
    EXPECT_FALSE(instance.start());
    // The message opens with the label of the node that failed, not with its type or id.
    EXPECT_EQ(instance.error(), "Join Text: a text grew past the limit of 1048576 bytes");
    // The variable can still be read after the failure, and the oversized text must not have
    // reached it.
    EXPECT_LE(instance.variable("s").text.size(), visual::GraphInstance::kMaxTextBytes);
}

TEST(GraphRuntime, StopsSelfTriggersAndPureCyclesAtTheNestingLimit)
{
    GraphEngine engine;
    // Node 2 runs itself through its own output, each time one level deeper. The limit lets 256
    // levels run and refuses the next, before the recursion can use up the stack.
    const ProbedGraph selfTrigger(R"({
        "nodes": [{"id": 1, "type": "event.start"}, {"id": 2, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 2, "fromPin": "then", "to": 2, "toPin": "in"}]
    })");
    visual::GraphInstance triggering(selfTrigger.graph(), &engine.api, kGraphSelf);
    EXPECT_FALSE(triggering.start());
    EXPECT_EQ(triggering.error(), kNestingText);
    EXPECT_EQ(selfTrigger.log().runs.size(), 256u);

    // Nodes 3 and 4 read from each other, with no exec link between them. When the branch asks for
    // its condition the pull would go round without end; the same limit and message stop it as for
    // exec links.
    const auto cycle = parseGraph(R"({
        "nodes": [{"id": 1, "type": "event.start"}, {"id": 2, "type": "flow.branch"},
                  {"id": 3, "type": "data.reroute"}, {"id": 4, "type": "data.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                  {"from": 3, "fromPin": "value", "to": 2, "toPin": "condition"},
                  {"from": 4, "fromPin": "value", "to": 3, "toPin": "value"},
                  {"from": 3, "fromPin": "value", "to": 4, "toPin": "value"}]
    })");
    visual::GraphInstance cycling(cycle, &engine.api, kGraphSelf);
    EXPECT_FALSE(cycling.start());
    EXPECT_EQ(cycling.error(), kNestingText);
}

TEST(GraphRuntime, ALimitReachedInsideAnExpressionStopsItAtThatNode)
{
    // Node 10 sets sum = sum + one through Add (11), which reads "one" (13) before
    // "sum" (12). Where a limit refuses the read of "sum", Add still adds its last
    // output (the sum before the previous set) and Set writes that: the sum ends at
    // the count of completed sets, not one above.
    struct Case {
        const char* name;
        // This text closes the node list and opens the link list, ending in a comma, so that it
        // fits between the shared nodes and the shared links.
        const char* starter; // node 2 and its links
        double sum;
        const char* error;
    };
    // The loop goes to 70,000 because four runs a pass then need 280,000, more than the cap of
    // 250,000, while the count stays below the 100,000 passes at which a loop ends by itself.
    const Case cases[] = {
        // The loop's run and 62,499 sets of four runs leave three: Set, Add and the
        // read of "one" run, the read of "sum" meets the cap.
        {"run cap",
         R"({"id": 2, "type": "flow.for", "inputs": {"first": 1, "last": 70000}}],
            "links": [{"from": 2, "fromPin": "body", "to": 10, "toPin": "in"},)",
         62'499.0, "too many nodes ran in one step (an endless loop?)"},
        // A sequence that sets the sum, then runs itself one level deeper: the 254th
        // Set runs at depth 254, the reads of its variables would run at 256.
        {"nesting",
         R"({"id": 2, "type": "flow.sequence"}],
            "links": [{"from": 2, "fromPin": "then0", "to": 10, "toPin": "in"},
                      {"from": 2, "fromPin": "then1", "to": 2, "toPin": "in"},)",
         253.0, kNestingText},
    };
    GraphEngine engine;
    for (const Case& c : cases) {
        visual::GraphInstance instance(parseGraph(R"({
            "variables": [{"name": "sum", "type": "number", "value": 0},
                          {"name": "one", "type": "number", "value": 1}],
            "nodes": [{"id": 1, "type": "event.start"},
                      {"id": 10, "type": "var.set", "inputs": {"name": "sum"}}, {"id": 11, "type": "math.add"},
                      {"id": 12, "type": "var.get", "inputs": {"name": "sum"}},
                      {"id": 13, "type": "var.get", "inputs": {"name": "one"}}, )" +
                                                  std::string(c.starter) + R"(
                      {"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                      {"from": 12, "fromPin": "value", "to": 11, "toPin": "a"},
                      {"from": 13, "fromPin": "value", "to": 11, "toPin": "b"},
                      {"from": 11, "fromPin": "result", "to": 10, "toPin": "value"}]
        })"),
                                       &engine.api, kGraphSelf);
        EXPECT_FALSE(instance.start()) << c.name;
        EXPECT_EQ(instance.error(), c.error) << c.name;
        // Whole numbers of this size are exact in a double, so they can be compared with
        // EXPECT_EQ. In the nesting case the 254th set adds the old 252 and 1 once more and writes
        // 253 again.
        EXPECT_EQ(instance.variable("sum").number, c.sum) << c.name;
    }
}

TEST(GraphRuntime, FailsOnTooManyPendingDelaysAndStaysFailed)
{
    GraphEngine engine;
    const auto delays = [](int count) {
        return R"({
            "nodes": [{"id": 1, "type": "event.start"},
                      {"id": 2, "type": "flow.for", "inputs": {"first": 1, "last": )" +
               std::to_string(count) + R"(}},
                      {"id": 3, "type": "flow.delay"}],
            "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
                      {"from": 2, "fromPin": "body", "to": 3, "toPin": "in"}]
        })";
    };
    // 4,096 pending delays are still accepted, and one more fails the call. Runs and loop passes
    // stay far below their own limits here, so the number of delays alone decides.
    visual::GraphInstance full(parseGraph(delays(4096)), &engine.api, kGraphSelf);
    EXPECT_TRUE(full.start());

    const ProbedGraph overflowing(delays(4097));
    visual::GraphInstance over(overflowing.graph(), &engine.api, kGraphSelf);
    EXPECT_FALSE(over.start());
    EXPECT_EQ(over.error(), "too many pending delays");
    // After the failure the other entries return false too, even a collision in a graph that has
    // no event for it, and the first error text is kept.
    EXPECT_FALSE(over.update(kGraphStep));
    EXPECT_FALSE(over.collision(3));
    EXPECT_EQ(over.error(), "too many pending delays");
}

TEST(GraphRuntime, ReportsExceptionsFromNodeBodiesWithTheLabel)
{
    GraphEngine engine;
    auto graph = std::make_shared<visual::Graph>(*parseGraph(R"({
        "nodes": [{"id": 1, "type": "event.start"}, {"id": 2, "type": "flow.reroute"}],
        "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"}]
    })"));
    // The definition is copied before its body is replaced, because the node only points to it and
    // other graphs may use the same one.
    visual::NodeDef throwing = *graph->nodes[1].def;
    throwing.body = [](visual::Exec&) { throw std::runtime_error("boom"); };
    // The node holds a plain pointer, so the local definition has to live as long as the instance
    // may run; declared earlier, it is destroyed later.
    graph->nodes[1].def = &throwing;
    visual::GraphInstance instance(graph, &engine.api, kGraphSelf);
    // An exception from a body must not leave start(): it becomes a failed call, with the node's
    // label in front of the exception text.
    EXPECT_FALSE(instance.start());
    EXPECT_EQ(instance.error(), "Reroute: boom");
}

TEST(GraphRuntime, ReadsEntityInputs)
{
    GraphEngine engine;
    engine.entities["Door"] = 42;
    std::vector<std::uint64_t> seen;
    // A node type made for this test. Its body stores what each entity pin resolves to; pin 0 is
    // the exec pin, so the entity pins start at 1.
    visual::NodeDef reader{"test.entities", "Entities", "Test", "", {}, {}, false, false, [&seen](visual::Exec& exec) {
                               for (int pin = 1; pin <= 4; ++pin) {
                                   seen.push_back(exec.entity(pin));
                               }
                           }};
    reader.inputs = {{"in", visual::PinType::exec},
                     {"unset", visual::PinType::entity},
                     {"named", visual::PinType::entity},
                     {"unknown", visual::PinType::entity},
                     {"linked", visual::PinType::entity}};

    auto graph = std::make_shared<visual::Graph>();
    // The nodes are put together by hand, so links are node indexes and not ids: {{1}} sends
    // output 0 to the node at index 1.
    graph->nodes.push_back({1, visual::findNode("event.start"), {}, {}, {{1}}});
    // Inputs and sources need one entry per pin. The number 0 fills the exec slot, {-1, -1} marks
    // a pin without a link, and {2, 0} reads output 0 of the node at index 2.
    graph->nodes.push_back(
        {2,
         &reader,
         {visual::Value::ofNumber(0), visual::Value::ofEntity(script::kNoEntity),
          visual::Value::fromJson("Door", visual::PinType::entity),
          visual::Value::fromJson("Window", visual::PinType::entity), visual::Value::ofEntity(script::kNoEntity)},
         {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {2, 0}},
         {}});
    graph->nodes.push_back({3, visual::findNode("data.reroute"), {visual::Value::ofNumber(5)}, {{-1, -1}}, {{}}});

    visual::GraphInstance instance(graph, &engine.api, kGraphSelf);
    ASSERT_TRUE(instance.start());
    // An entity pin left unset means the graph's own entity. A name is looked up, giving 42 for
    // "Door", and one that is not found gives no entity instead of falling back to the own one.
    // The linked 5 is a number and not an entity, so it gives none as well.
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{kGraphSelf, 42, script::kNoEntity, script::kNoEntity}));
}

TEST(GraphRuntime, KeepsVariablesFromTheFile)
{
    GraphEngine engine;
    visual::GraphInstance instance(parseGraph(R"({"variables": [
        {"name": "speed", "value": 2}, {"name": "speed", "type": "bool", "value": true}]})"),
                                   &engine.api, kGraphSelf);
    // Of two variables with one name the later wins, type included; the first would read "2". A
    // name that does not exist reads as 0 and is no error.
    EXPECT_EQ(instance.variable("speed").asString(), "true");
    EXPECT_EQ(instance.variable("unknown").asString(), "0");
}

} // namespace
} // namespace orvane::test
