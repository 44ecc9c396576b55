// The live view: glows, link glows, value badges and the label from a run trace,
// filled by hand or recorded by a running graph; the label shows its name as typed.

#include <chrono>

#include <QLabel>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/script/Graph.h>
#include <orvane/script/GraphInstance.h>
#include <orvane/script/GraphTrace.h>
#include <orvane/test/MarkupName.h>
#include <orvane/test/ShownText.h>

#include "GraphPanelFixture.h"
#include "graph/GraphLinkItem.h"
#include "graph/GraphNodeItem.h"
#include "scripting/graph/RecordingEngine.h"

namespace orvane::editor {
namespace {

// Checks that the panel turns a graph's run trace into glows, badges and a label, and takes them
// away again. The trace is shared state, found by a key made from the graph's file; a test either
// fills it by hand under its mutex or lets a running graph record it. Nothing reaches the items
// until refreshLive polls the trace, so each test writes first, polls next and then reads the
// panel. This clock supplies the time stamp that makes a hand-filled trace count as fresh.
std::int64_t traceNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Gives each test an empty trace tied to the panel's own file, and holds a pointer to it for
// filling by hand.
class GraphLiveView : public graphtest::GraphPanelTest {
protected:
    void SetUp() override
    {
        visual::trace::clear();
        openText("{}");
        // The key comes from the panel's file, so the graph has to be opened first.
        trace = visual::trace::obtain(visual::trace::keyOf(panel.file().toStdString()));
    }

    void TearDown() override
    {
        visual::trace::clear();
        // The trace store and its switch are global, so a test that turns recording on would
        // otherwise affect the tests after it.
        visual::trace::setEnabled(false);
        graphtest::GraphPanelTest::TearDown();
    }

    // Takes the mutex itself, so callers fill the maps in a block that closes before this call.
    // The fresh time stamp is what makes the next poll treat the trace as live.
    void record(std::uint64_t step, const std::string& name, std::uint64_t entity)
    {
        const std::lock_guard lock(trace->mutex);
        trace->step = step;
        trace->entity = entity;
        trace->entityName = name;
        trace->updatedAt = traceNow();
    }

    std::shared_ptr<visual::GraphTrace> trace;
};

// Glow falls in a straight line with age, 1 - age / 30. At step 100, the node that ran at 100 has
// 1, the one at 85 has 1 - 15 / 30 = 0.5, and the one at 70 has reached 0, the same as one that
// did not run.
TEST_F(GraphLiveView, GlowsFadeOverThirtyStepsAndBadgesShowValues)
{
    const int start = panel.addNode("event.update", {0, 0});
    const int add = panel.addNode("math.add", {0, 200});
    const int old = panel.addNode("math.add", {0, 400});
    const int idle = panel.addNode("math.add", {0, 600});
    const int log = panel.addNode("debug.log", {400, 0});
    ASSERT_TRUE(panel.connectPins(start, "exec", log, "in"));
    ASSERT_TRUE(panel.connectPins(add, "result", log, "message"));
    {
        const std::lock_guard lock(trace->mutex);
        trace->nodeSteps = {{add, 94}, {old, 70}, {log, 100}, {start, 85}};
        // Keyed by node and output index. The output fired at 94 although its node is given 85, so
        // a link glow of 0.8 shows that exec links go by the firing: 1 - 6 / 30. By the node's
        // step it would be 0.5.
        trace->firedSteps = {{{start, 0}, 94}};
        trace->values = {{{add, 0}, "12"}};
    }
    record(100, "Player", 7);
    panel.refreshLive();
    ASSERT_TRUE(panel.isLive());
    EXPECT_EQ(panel.liveLabel()->text(), QStringLiteral("● Live: Player"));
    EXPECT_FALSE(panel.liveLabel()->isHidden());
    EXPECT_FLOAT_EQ(panel.nodeGlow(log), 1.0f);
    EXPECT_FLOAT_EQ(panel.nodeGlow(start), 0.5f);
    EXPECT_FLOAT_EQ(panel.nodeGlow(old), 0.0f);
    EXPECT_FLOAT_EQ(panel.nodeGlow(idle), 0.0f);
    EXPECT_EQ(panel.liveValue(add, "result"), QStringLiteral("12"));
    EXPECT_EQ(panel.liveValue(add, "nope"), QString());
    EXPECT_NEAR(panel.links()[0].item->glow(), 0.8f, 1e-6); // exec fired 6 steps ago
    // A data link takes its source node's glow at six tenths: the node ran at 94, so 0.8 * 0.6 =
    // 0.48.
    EXPECT_NEAR(panel.links()[1].item->glow(), 0.48f, 1e-6); // its node ran 6 steps ago

    // Without a name the label falls back to the entity's number.
    record(100, "", 7);
    panel.refreshLive();
    EXPECT_EQ(panel.liveLabel()->text(), QStringLiteral("● Live: entity #7"));

    // An undo rebuilds the items; the next poll brings the live state back.
    panel.commitUndo();
    panel.addNode("math.add", {800, 0});
    // The commits on both sides make the extra node an undo step of its own, so undo removes that
    // node and leaves the others with their ids.
    panel.commitUndo();
    panel.undo();
    EXPECT_EQ(panel.liveValue(add, "result"), QString());
    panel.refreshLive();
    EXPECT_EQ(panel.liveValue(add, "result"), QStringLiteral("12"));
    EXPECT_FLOAT_EQ(panel.nodeGlow(log), 1.0f);
}

// The entity's name comes from the scene: a name written as markup shows as typed and
// opens no file.
TEST_F(GraphLiveView, TheLabelShowsTheEntitysNameAsTyped)
{
    const orvane::test::MarkupName name;
    record(1, name.text().toStdString(), 7);
    panel.refreshLive();
    ASSERT_TRUE(panel.isLive());
    // Drawn, as the panel draws it.
    panel.liveLabel()->grab();
    EXPECT_EQ(orvane::test::shownText(*panel.liveLabel()), QStringLiteral("\u25CF Live: ") + name.text());
    // Checked after the drawing, because rich text may load its images no sooner than when it is
    // laid out or painted.
    EXPECT_FALSE(name.opened()) << "the name made the editor open a file";
}

TEST_F(GraphLiveView, AStaleOrClearedTraceClearsEverythingInOnePoll)
{
    const int add = panel.addNode("math.add", {0, 0});
    const int log = panel.addNode("debug.log", {400, 0});
    ASSERT_TRUE(panel.connectPins(add, "result", log, "message"));
    // A fatal assertion in a lambda leaves the lambda, not the test, so the lines after a failed
    // fill() still run.
    auto fill = [&] {
        {
            const std::lock_guard lock(trace->mutex);
            trace->nodeSteps = {{add, 10}};
            trace->values = {{{add, 0}, "3"}};
        }
        record(10, "Player", 1);
        panel.refreshLive();
        ASSERT_TRUE(panel.isLive());
        ASSERT_EQ(panel.liveValue(add, "result"), QStringLiteral("3"));
    };
    auto expectCleared = [&] {
        EXPECT_FALSE(panel.isLive());
        EXPECT_TRUE(panel.liveLabel()->isHidden());
        EXPECT_EQ(panel.nodeGlow(add), 0.0f);
        EXPECT_EQ(panel.liveValue(add, "result"), QString());
        EXPECT_EQ(panel.links()[0].item->glow(), 0.0f);
    };
    fill();
    {
        const std::lock_guard lock(trace->mutex);
        // Backdates the stamp by 600 million nanoseconds, 0.6 seconds. The maps stay filled, so
        // age alone has to clear the display.
        trace->updatedAt = traceNow() - 600'000'000;
    }
    panel.refreshLive();
    expectCleared();

    fill();
    // The trace was stamped just now, so this time the cause is its removal and not its age. The
    // fixture's pointer keeps the object alive, but the panel has to go by the store.
    visual::trace::clear();
    panel.refreshLive();
    expectCleared();
}

TEST_F(GraphLiveView, ARecordedRunShowsTheLastStepAndTheRuntimesValues)
{
    const int update = panel.addNode("event.update", {0, 0});
    const int add = panel.addNode("math.add", {0, 200});
    const int log = panel.addNode("debug.log", {400, 0});
    panel.setLiteral(add, "a", 2.0);
    panel.setLiteral(add, "b", 3.5);
    ASSERT_TRUE(panel.connectPins(update, "exec", log, "in"));
    ASSERT_TRUE(panel.connectPins(add, "result", log, "message"));
    // The graph is loaded from disk below, so the nodes, literals and links must be saved first.
    ASSERT_TRUE(panel.save());

    visual::trace::clear();
    // Recording is switched on before the instance exists, so the run is traced from its start.
    // Clearing first removes the trace the fixture made.
    visual::trace::setEnabled(true);
    test::RecordingEngine engine;
    auto graph = visual::Graph::load(panel.file().toStdString(), nullptr);
    ASSERT_TRUE(graph.has_value());
    // Holds a pointer into the engine, which is declared earlier and so outlives it.
    visual::GraphInstance instance(*graph, &engine.api, test::kGraphSelf);
    ASSERT_TRUE(instance.start());
    // 45 updates are more than the 30 steps of the fade, so a full glow at the end has to come
    // from the latest step and not from the first ones.
    for (int i = 0; i < 45; ++i) {
        ASSERT_TRUE(instance.update(1.0f / 60.0f));
    }
    panel.refreshLive();
    ASSERT_TRUE(panel.isLive());
    EXPECT_EQ(panel.nodeGlow(update), 1.0f);
    EXPECT_EQ(panel.nodeGlow(log), 1.0f);
    EXPECT_EQ(panel.nodeGlow(add), 1.0f);
    // Looked up again by key, because the fixture's pointer belongs to the trace that was cleared
    // before the run.
    const auto recorded = visual::trace::find(visual::trace::keyOf(panel.file().toStdString()));
    ASSERT_NE(recorded, nullptr);
    const std::lock_guard lock(recorded->mutex);
    ASSERT_TRUE(recorded->values.contains({add, 0}));
    // Compared with the recorded text instead of a fixed 5.5, so the way numbers are written stays
    // up to the runtime.
    EXPECT_EQ(panel.liveValue(add, "result"), QString::fromStdString(recorded->values.at({add, 0})));
    EXPECT_EQ(panel.links()[0].item->glow(), 1.0f);
}

} // namespace
} // namespace orvane::editor
