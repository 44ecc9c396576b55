// Traces of running graphs: keys, what is recorded, and who records.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <orvane/core/FileSystem.h>
#include <orvane/script/Graph.h>
#include <orvane/script/GraphInstance.h>
#include <orvane/script/GraphTrace.h>
#include <orvane/test/TempDir.h>

#include "scripting/graph/GraphTestSupport.h"

namespace orvane::test {
namespace {

// Recording on for the test's life, and the registry empty before and after.
struct GraphTraceRecording : ::testing::Test {
    GraphTraceRecording()
    {
        visual::trace::clear();
        visual::trace::setEnabled(true);
        // Both ids answer through the engine table's name callback, and these names are what the
        // tests expect as entityName in a trace.
        engine.entities["Hero"] = 1;
        engine.entities["Sidekick"] = 2;
    }
    ~GraphTraceRecording() override
    {
        // The switch and the registry are reached through free functions and outlive the fixture,
        // so leaving them set would change what later tests in the same process see.
        visual::trace::setEnabled(false);
        visual::trace::clear();
    }

    // Goes through a real file instead of parseGraph because the tests look traces up by
    // graph->source(). A failed write or load is reported without stopping the test, and a failed
    // load yields null.
    std::shared_ptr<const visual::Graph> load(const std::string& text)
    {
        const auto file = dir.path() / "Scripts" / "traced.ograph";
        EXPECT_TRUE(fs::writeTextFileAtomic(file, text));
        auto loaded = visual::Graph::load(file, nullptr);
        EXPECT_TRUE(loaded.has_value());
        return loaded ? *loaded : nullptr;
    }

    TempDir dir;
    GraphEngine engine;
};

// On start, a sequence reads three values through gates and a branch.
const std::string kValuesGraph = R"({
    "nodes": [{"id": 1, "type": "event.start"}, {"id": 2, "type": "flow.sequence"},
              {"id": 3, "type": "flow.gate"}, {"id": 4, "type": "flow.gate"}, {"id": 5, "type": "flow.gate"},
              {"id": 13, "type": "data.reroute", "inputs": {"value": "abcdefghijklmnopqrstuvwxyz0123"}},
              {"id": 14, "type": "data.reroute", "inputs": {"value": "abcdefghijklmnopqrstuvwx"}},
              {"id": 15, "type": "data.reroute", "inputs": {"value": 1.5}},
              {"id": 6, "type": "event.update"}, {"id": 7, "type": "flow.reroute"}],
    "links": [{"from": 1, "fromPin": "exec", "to": 2, "toPin": "in"},
              {"from": 2, "fromPin": "then0", "to": 3, "toPin": "in"},
              {"from": 2, "fromPin": "then1", "to": 4, "toPin": "in"},
              {"from": 2, "fromPin": "then2", "to": 5, "toPin": "in"},
              {"from": 13, "fromPin": "value", "to": 3, "toPin": "open"},
              {"from": 14, "fromPin": "value", "to": 4, "toPin": "open"},
              {"from": 15, "fromPin": "value", "to": 5, "toPin": "open"},
              {"from": 6, "fromPin": "exec", "to": 7, "toPin": "in"}]
})";

TEST(GraphTraceKeys, AreEqualForSpellingsOfOneFile)
{
    TempDir dir;
    // Just the directories exist; g.ograph itself isn't written, so a key has to come out for a
    // missing file too.
    std::filesystem::create_directories(dir.path() / "a" / "b");
    const auto plain = visual::trace::keyOf(dir.path() / "a" / "b" / "g.ograph");
    // "a/./b/../b/g.ograph" reduces to "a/b/g.ograph", and the doubled slashes below fold into
    // single ones.
    EXPECT_EQ(visual::trace::keyOf(dir.path() / "a" / "." / "b" / ".." / "b" / "g.ograph"), plain);
    EXPECT_EQ(visual::trace::keyOf(dir.path().string() + "//a/b//g.ograph"), plain);
    EXPECT_EQ(plain.find('\\'), std::string::npos);
    EXPECT_TRUE(std::filesystem::path(plain).is_absolute());
    // An empty path stays an empty key and isn't resolved to the current directory.
    EXPECT_EQ(visual::trace::keyOf({}), "");
}

TEST_F(GraphTraceRecording, RecordsRunsFiringsAndValueTexts)
{
    const auto graph = load(kValuesGraph);
    visual::GraphInstance instance(graph, &engine.api, 1);
    // Runs node 1, then the sequence, whose three gates each pull their "open" value from a
    // data.reroute. All of it counts as step 0.
    ASSERT_TRUE(instance.start());
    // Raises the step to 1 and sends node 6 into node 7, so the two events leave different step
    // numbers.
    ASSERT_TRUE(instance.update(kGraphStep));

    const auto trace = visual::trace::find(graph->source());
    ASSERT_NE(trace, nullptr);
    const std::lock_guard lock(trace->mutex);
    EXPECT_EQ(trace->entity, 1u);
    EXPECT_EQ(trace->entityName, "Hero");
    EXPECT_EQ(trace->step, 1u);
    EXPECT_GT(trace->updatedAt, 0);
    // Map keys pair a node id with an output position. Text is cut to 24 characters inside the
    // quotes: the 30 characters of node 13 become 23 and an ellipsis, while the 24 letters of node
    // 14 stay whole.
    EXPECT_EQ(trace->values.at({13, 0}), "\"abcdefghijklmnopqrstuvw\u2026\"");
    EXPECT_EQ(trace->values.at({14, 0}), "\"abcdefghijklmnopqrstuvwx\"");
    EXPECT_EQ(trace->values.at({15, 0}), "1.500");
    EXPECT_EQ(trace->nodeSteps.at(1), 0u); // the start event, before any update
    EXPECT_EQ(trace->nodeSteps.at(7), 1u);
    EXPECT_EQ(trace->firedSteps.at({6, 0}), 1u);
    EXPECT_EQ(trace->firedSteps.at({2, 0}), 0u);
    EXPECT_FALSE(trace->firedSteps.contains({3, 0})); // a gate output without links
}

TEST_F(GraphTraceRecording, RecordsOnlyTheFirstEntity)
{
    const auto graph = load(kValuesGraph);
    visual::GraphInstance first(graph, &engine.api, 1);
    visual::GraphInstance second(graph, &engine.api, 2);
    ASSERT_TRUE(first.update(kGraphStep));
    // Three updates against one: had the second instance recorded into this trace too, its step
    // would no longer be 1.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(second.update(kGraphStep));
    }
    const auto trace = visual::trace::find(graph->source());
    const std::lock_guard lock(trace->mutex);
    EXPECT_EQ(trace->entityName, "Hero");
    EXPECT_EQ(trace->step, 1u);
}

TEST_F(GraphTraceRecording, ClearingKeepsRunningTracesAndOffRecordsNothing)
{
    const auto graph = load(kValuesGraph);
    visual::GraphInstance running(graph, &engine.api, 1);
    // Construction alone registers the trace, before any start or update. This pointer keeps it
    // reachable once the registry drops it.
    const auto held = visual::trace::find(graph->source());
    visual::trace::clear();
    EXPECT_EQ(visual::trace::find(graph->source()), nullptr);
    // The instance goes on writing to the trace it already has, though find no longer returns it.
    ASSERT_TRUE(running.update(kGraphStep));
    {
        const std::lock_guard lock(held->mutex);
        EXPECT_EQ(held->step, 1u);
    }
    // With the registry emptied, this instance counts as the first for the file and gets its own
    // trace, even while `running` is still alive.
    visual::GraphInstance later(graph, &engine.api, 2);
    const auto fresh = visual::trace::find(graph->source());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, held);
    EXPECT_EQ(fresh->entityName, "Sidekick");

    visual::trace::setEnabled(false);
    // Drops the trace of `later`, so anything found below could come only from the unrecorded
    // instance.
    visual::trace::clear();
    visual::GraphInstance unrecorded(graph, &engine.api, 1);
    ASSERT_TRUE(unrecorded.start());
    ASSERT_TRUE(unrecorded.update(kGraphStep));
    EXPECT_EQ(visual::trace::find(graph->source()), nullptr);
}

} // namespace
} // namespace orvane::test
