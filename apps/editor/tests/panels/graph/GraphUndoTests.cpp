// The graph panel's undo history: bursts of edits, the 200-step limit, the clean
// state after undoing to the last save, and restores while an editor has the focus.
// The change timer's timeout is run directly (commitUndo) instead of waited for.

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QPainterPath>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "GraphPanelFixture.h"
#include "graph/GraphLinkItem.h"
#include "graph/GraphNodeItem.h"
#include "graph/GraphPinItem.h"
#include "graph/GraphView.h"

namespace orvane::editor {
namespace {

// Drives a panel through edits, undo and redo, then compares the graph, the depth of the history
// and the dirty flag with what the steps should give. An edit is first pending, with the change
// timer running, and commitUndo turns what has piled up into one step, so the place of that call
// decides where the steps lie. Undo and redo record a pending edit themselves before they move.
// SetUp opens an empty graph from a file, because a panel without a file drops its pending edits
// instead of recording them.
class GraphUndo : public graphtest::GraphPanelTest {
protected:
    void SetUp() override { openText("{}"); }
};

TEST_F(GraphUndo, EditsInOneBurstAreOneStep)
{
    for (int i = 0; i < 3; ++i) {
        panel.addNode("math.add", QPointF(i * 10.0, 0.0));
    }
    EXPECT_TRUE(panel.changeTimer()->isActive());
    EXPECT_EQ(panel.changeTimer()->interval(), 400);
    panel.commitUndo();
    for (int i = 0; i < 3; ++i) {
        panel.addNode("math.sub", {});
        panel.commitUndo();
    }
    EXPECT_EQ(panel.nodeCount(), 6u);
    // Four steps lie behind the six nodes: the burst of three, then three single ones. Undoing
    // takes 6 to 5, 4 and 3, and the last undo removes the whole burst at once, from 3 to 0.
    for (std::size_t expected : {5u, 4u, 3u, 0u}) {
        panel.undo();
        EXPECT_EQ(panel.nodeCount(), expected);
    }
    EXPECT_FALSE(panel.canUndo());
    EXPECT_TRUE(panel.canRedo());
}

TEST_F(GraphUndo, UndoRightAfterAnEditRecordsItFirst)
{
    const int id = panel.addNode("math.add", {});
    panel.commitUndo();
    panel.setLiteral(id, "a", 5.0);
    EXPECT_TRUE(panel.canUndo());
    panel.undo();
    EXPECT_EQ(panel.node(id)->literals()["a"], 0.0);
    panel.redo();
    EXPECT_EQ(panel.node(id)->literals()["a"], 5.0);
    panel.undo();
    // This add is still pending when redo is called. Redo records it first, which drops the undone
    // change to 5.0, so the literal stays at 0.0 and both nodes remain.
    panel.addNode("math.sub", {});
    panel.redo(); // the new edit emptied the redo history
    EXPECT_EQ(panel.node(id)->literals()["a"], 0.0);
    EXPECT_FALSE(panel.canRedo());
    EXPECT_EQ(panel.nodeCount(), 2u);
}

TEST_F(GraphUndo, KeepsTheLastTwoHundredSteps)
{
    const int id = panel.addNode("math.add", {});
    panel.commitUndo();
    // With the add this makes 202 steps, two over the limit, so the two oldest fall out: the add
    // and the change to 1. Undoing everything that is left therefore ends at b = 1.0 with the node
    // still there, not at the empty graph.
    for (int i = 1; i <= 201; ++i) {
        panel.setLiteral(id, "b", static_cast<double>(i));
        panel.commitUndo();
    }
    EXPECT_EQ(panel.undoDepth(), 200u);
    while (panel.canUndo()) {
        panel.undo();
    }
    EXPECT_EQ(panel.node(id)->literals()["b"], 1.0);
}

TEST_F(GraphUndo, UndoingToTheSavedStateIsClean)
{
    const int id = panel.addNode("math.add", {});
    // The add is still pending here, so the undo below must return to the graph with the node, as
    // it was saved, and not to the empty one before it. The spy starts after the save and counts
    // just the change to dirty and the one back to clean.
    ASSERT_TRUE(panel.save());
    QSignalSpy dirty(&panel, &GraphEditorPanel::dirtyChanged);
    panel.node(id)->setPos(QPointF(40, 0));
    panel.commitUndo();
    EXPECT_TRUE(panel.isDirty());
    panel.undo();
    EXPECT_FALSE(panel.isDirty());
    ASSERT_EQ(dirty.count(), 2);
    EXPECT_EQ(dirty.at(1).at(0).toBool(), false);
    EXPECT_EQ(panel.title(), QStringLiteral("graph.ograph"));
    panel.redo();
    EXPECT_TRUE(panel.isDirty());
    EXPECT_EQ(panel.title(), QStringLiteral("graph.ograph \u2022"));
}

TEST_F(GraphUndo, MovesThatRoundToTheSamePlaceRecordNothing)
{
    const int id = panel.addNode("math.add", QPointF(10.2, 0));
    panel.commitUndo();
    const std::size_t depth = panel.undoDepth();
    // 10.2 and 10.4 both round to 10, so the graph to be recorded equals the last one and the
    // commit adds no step.
    panel.node(id)->setPos(QPointF(10.4, 0));
    EXPECT_TRUE(panel.canUndo());
    panel.commitUndo();
    EXPECT_EQ(panel.undoDepth(), depth);
}

using GraphUndoWithoutFile = graphtest::GraphPanelTest;

TEST_F(GraphUndoWithoutFile, RecordsNothing)
{
    panel.addNode("math.add", {});
    EXPECT_TRUE(panel.canUndo()); // pending
    panel.commitUndo();
    EXPECT_FALSE(panel.canUndo());
    panel.undo();
    EXPECT_EQ(panel.nodeCount(), 1u);
}

TEST_F(GraphUndo, UndoWhileALiteralEditorHasTheFocus)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.commitUndo();
    const int id = panel.addNode("debug.log", QPointF(0, 0));
    panel.commitUndo();
    QGraphicsProxyWidget* proxy = panel.node(id)->editors()[1];
    auto* line = qobject_cast<QLineEdit*>(proxy->widget());
    ASSERT_NE(line, nullptr);
    // Focus is given from the outside in: the view, then the proxy in its scene, then the line
    // edit inside the proxy.
    panel.view()->setFocus();
    panel.scene()->setFocusItem(proxy);
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("typed"));
    panel.undo(); // restores the empty graph while the line edit has the focus
    EXPECT_EQ(panel.nodeCount(), 0u);
    panel.redo();
    ASSERT_EQ(panel.nodeCount(), 1u);
    // The typed text had not become a step, so redo brings the node back with its first value.
    EXPECT_EQ(panel.node(id)->literals()["message"], 0.0);
    QApplication::processEvents();
}

// Undo and redo touch only what the step changed: the other items stay, moved back
// where the step found them, and every link runs between its pins, also links to a
// node that was made anew.
TEST_F(GraphUndo, UndoKeepsTheItemsOfWhatItDidNotChange)
{
    const int a = panel.addNode("math.add", QPointF(0, 0));
    const int b = panel.addNode("math.add", QPointF(400, 0));
    const int c = panel.addNode("math.add", QPointF(800, 0));
    ASSERT_TRUE(panel.connectPins(a, "result", b, "a"));
    ASSERT_TRUE(panel.connectPins(b, "result", c, "a"));
    panel.commitUndo();
    // The addresses are kept to prove identity: a node that was rebuilt with the same id and
    // values would fail the comparisons below. The first node is moved and the last one left
    // alone, while the middle one gets a new literal.
    GraphNodeItem* const first = panel.node(a);
    GraphNodeItem* const last = panel.node(c);

    panel.setLiteral(b, "b", 7.0);
    first->setPos(100, 50);
    panel.commitUndo();
    const auto linksFollowTheirPins = [&] {
        ASSERT_EQ(panel.linkCount(), 2u);
        for (const GraphEditorPanel::Link& link : panel.links()) {
            // A link's path starts at its output pin, which the true asks for, and ends at its
            // input pin. A path left over from before the move would miss the pin by (100, 50).
            EXPECT_EQ(link.item->path().pointAtPercent(0.0), panel.pin(link.from, link.fromPin, true)->scenePos());
            EXPECT_EQ(link.item->path().pointAtPercent(1.0), panel.pin(link.to, link.toPin, false)->scenePos());
        }
    };
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        undo ? panel.undo() : panel.redo();
        EXPECT_EQ(panel.node(a), first);
        EXPECT_EQ(panel.node(c), last);
        EXPECT_EQ(first->pos(), undo ? QPointF(0, 0) : QPointF(100, 50));
        EXPECT_EQ(panel.node(b)->literals()["b"], undo ? 0.0 : 7.0);
        linksFollowTheirPins();
    }
}

} // namespace
} // namespace orvane::editor
