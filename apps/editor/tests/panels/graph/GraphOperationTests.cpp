// The graph panel's editing operations: linking rules, removing, rerouting,
// duplicating, framing, and the variables table.

#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GraphPanelFixture.h"
#include "graph/GraphCommentItem.h"
#include "graph/GraphLinkItem.h"
#include "graph/GraphNodeItem.h"
#include "graph/GraphPinItem.h"
#include "graph/GraphView.h"

namespace orvane::editor {
namespace {

using nlohmann::json;

// Calls the panel's editing methods directly, without menus or mouse, and checks the graph they
// leave behind. Nodes are addressed by the id that addNode returns, with 0 meaning that nothing
// was added, and links by node id and pin name at both ends. Several tests save midway because
// that clears the dirty state; the checks after it then show whether an edit, or a refused one,
// counts as a change.
class GraphOperations : public graphtest::GraphPanelTest {
protected:
    void SetUp() override { openText("{}"); }
};

TEST_F(GraphOperations, LinkingRules)
{
    // All nodes lie on top of each other at the origin, which does not matter here because links
    // are made by id and pin name.
    const int a = panel.addNode("math.add", {});
    const int b = panel.addNode("math.add", {});
    const int c = panel.addNode("math.add", {});
    const int start = panel.addNode("event.start", {});
    const int update = panel.addNode("event.update", {});
    const int print = panel.addNode("debug.log", {});
    const int make = panel.addNode("vec.make", {});
    ASSERT_TRUE(panel.save());

    EXPECT_FALSE(panel.connectPins(a, "result", a, "b")); // a self link
    EXPECT_FALSE(panel.connectPins(a, "nope", b, "a"));
    EXPECT_FALSE(panel.connectPins(make, "vector", a, "a")); // vec3 into number
    EXPECT_FALSE(panel.connectPins(start, "exec", print, "message")); // exec into any
    // Covers the four refusals above together: a rejected link must leave a saved graph clean.
    EXPECT_FALSE(panel.isDirty());

    ASSERT_TRUE(panel.connectPins(a, "result", c, "a"));
    // A data input holds one link, so the link from b replaces the one from a and the count stays
    // at 1.
    ASSERT_TRUE(panel.connectPins(b, "result", c, "a"));
    ASSERT_EQ(panel.linkCount(), 1u);
    EXPECT_EQ(panel.links()[0].from, b);
    ASSERT_TRUE(panel.connectPins(start, "exec", print, "in"));
    // An exec input takes links from several sources: both events stay connected to the print
    // node, which makes 1 + 2 = 3 links.
    ASSERT_TRUE(panel.connectPins(update, "exec", print, "in"));
    EXPECT_EQ(panel.linkCount(), 3u);

    ASSERT_TRUE(panel.save());
    // Asking for a link that exists counts as success, yet adds no duplicate and leaves the graph
    // clean.
    EXPECT_TRUE(panel.connectPins(update, "exec", print, "in")); // already there
    EXPECT_EQ(panel.linkCount(), 3u);
    EXPECT_FALSE(panel.isDirty());
}

TEST_F(GraphOperations, RemovingLinksAndNodes)
{
    const int a = panel.addNode("math.add", {});
    const int b = panel.addNode("math.add", {});
    const int c = panel.addNode("math.add", {});
    const int d = panel.addNode("math.add", {});
    panel.connectPins(a, "result", b, "a");
    panel.connectPins(a, "result", b, "b");
    panel.connectPins(c, "result", a, "a");
    panel.connectPins(c, "result", d, "a");
    ASSERT_EQ(panel.linkCount(), 4u);
    ASSERT_TRUE(panel.save());

    // Both nodes and both pins exist, but no link joins them, so there is nothing to remove.
    EXPECT_FALSE(panel.removeLink(a, "result", d, "a"));
    // Returns how many links were removed; an unknown pin name simply gives 0.
    EXPECT_EQ(panel.disconnectPin(b, "zzz", false), 0);
    EXPECT_FALSE(panel.removeNode(99));
    EXPECT_FALSE(panel.isDirty());

    EXPECT_TRUE(panel.removeNode(a));
    // Node a was an end of three of the four links, two going out and one coming in. Only c to d
    // is left.
    EXPECT_EQ(panel.linkCount(), 1u);
    EXPECT_EQ(panel.nodeCount(), 3u);
    EXPECT_EQ(panel.links()[0].to, d);
    // The pin at the far end has to learn that its link is gone, not just the link list.
    EXPECT_FALSE(panel.pin(b, "a", false)->connected());
    EXPECT_TRUE(panel.isDirty());
    // Removes the links of c but keeps the node, and returns their number.
    EXPECT_EQ(panel.disconnectNode(c), 1);
    EXPECT_EQ(panel.linkCount(), 0u);

    // Deleting a selection removes selected links, nodes and frames.
    panel.connectPins(c, "result", d, "b");
    panel.addComment(QRectF(0, 0, 300, 200), QStringLiteral("Frame"));
    panel.selectNodes({b});
    panel.links()[0].item->setSelected(true);
    panel.comments()[0]->setSelected(true);
    panel.removeSelection();
    EXPECT_EQ(panel.linkCount(), 0u);
    EXPECT_EQ(panel.commentCount(), 0u);
    // Of b, c and d only b was selected. It had no links of its own, so the link between c and d
    // went because it was selected itself.
    EXPECT_EQ(panel.nodeCount(), 2u);
}

TEST_F(GraphOperations, ReroutesSplitExecAndDataLinks)
{
    const int start = panel.addNode("event.start", {});
    const int print = panel.addNode("debug.log", {});
    const int a = panel.addNode("math.add", {});
    panel.connectPins(start, "exec", print, "in");
    panel.connectPins(a, "result", print, "message");
    const std::size_t nodes = panel.nodeCount();

    const int flow = panel.insertReroute(start, "exec", print, "in", QPointF(100, 100));
    ASSERT_NE(flow, 0);
    EXPECT_EQ(panel.node(flow)->def().id, "flow.reroute");
    // The given point becomes the middle of the reroute, not its corner: 100 - 9 = 91 on both
    // axes.
    EXPECT_EQ(panel.node(flow)->pos(), QPointF(91, 91));
    const int data = panel.insertReroute(a, "result", print, "message", QPointF(50, 50));
    ASSERT_NE(data, 0);
    EXPECT_EQ(panel.node(data)->def().id, "data.reroute");
    EXPECT_EQ(panel.nodeCount(), nodes + 2);

    // Copies the links into plain tuples so that the whole list can be compared at once. Order
    // counts: the two halves of a split link stand side by side, the source's half first.
    std::vector<std::tuple<int, std::string, int, std::string>> links;
    for (const GraphEditorPanel::Link& link : panel.links()) {
        links.emplace_back(link.from, link.fromPin, link.to, link.toPin);
    }
    const std::vector<std::tuple<int, std::string, int, std::string>> expected = {{start, "exec", flow, "in"},
                                                                                  {flow, "then", print, "in"},
                                                                                  {a, "result", data, "value"},
                                                                                  {data, "value", print, "message"}};
    EXPECT_EQ(links, expected);
    // No link leaves a pin called "nope", so the result is 0 and no stray reroute node may remain.
    EXPECT_EQ(panel.insertReroute(a, "nope", print, "message", {}), 0);
    EXPECT_EQ(panel.nodeCount(), nodes + 2);
}

TEST_F(GraphOperations, DuplicateAddAndFrame)
{
    EXPECT_EQ(panel.addNode("no.such.type", {}), 0);
    EXPECT_EQ(panel.nodeCount(), 0u);
    const int a = panel.addNode("math.add", QPointF(10, 20));
    const int b = panel.addNode("math.add", {});
    panel.setLiteral(a, "b", 4.0);
    panel.setLiteral(77, "b", 4.0); // an unknown node is ignored
    panel.connectPins(b, "result", a, "a");
    // Selects another node first, so the check below shows that duplicating moves the selection to
    // the copy.
    panel.node(b)->setSelected(true);

    const int copy = panel.duplicateNode(a);
    ASSERT_NE(copy, 0);
    // The copy is shifted by 30 both ways: (10, 20) becomes (40, 50).
    EXPECT_EQ(panel.node(copy)->pos(), QPointF(40, 50));
    EXPECT_EQ(panel.node(copy)->literals(), panel.node(a)->literals());
    // Literals are copied but links are not: the link from b still leads only to the original.
    EXPECT_EQ(panel.linkCount(), 1u);
    EXPECT_EQ(panel.selectedNodes(), std::vector<int>{copy});
    EXPECT_EQ(panel.duplicateNode(99), 0);

    // The flag chooses between reading and writing the variable; false gives var.get. The name is
    // kept as a literal of the node, and the variable need not exist yet.
    const int get = panel.addVariableNode(QStringLiteral("hp"), false, {});
    EXPECT_EQ(panel.node(get)->def().id, "var.get");
    EXPECT_EQ(panel.node(get)->literals()["name"], "hp");

    // With no node selected, commentSelection falls back to a frame of 400 by 240 in the middle of
    // the visible canvas.
    panel.selectNodes({});
    panel.commentSelection();
    ASSERT_EQ(panel.commentCount(), 1u);
    GraphCommentItem* frame = panel.comments()[0];
    EXPECT_EQ(frame->size(), QSizeF(400, 240));
    EXPECT_EQ(frame->text(), QStringLiteral("Comment"));
    EXPECT_EQ(frame->color(), QColor(79, 140, 255));
    EXPECT_TRUE(frame->isSelected());
    const QPointF centre = panel.view()->mapToScene(panel.view()->viewport()->rect().center());
    // Half the frame's size, 200 by 120, added to its corner gives its centre.
    EXPECT_EQ(frame->pos() + QPointF(200, 120), centre);

    // Ids without a node are skipped rather than failing the whole selection.
    panel.selectNodes({a, 999});
    EXPECT_EQ(panel.selectedNodes(), std::vector<int>{a});
    panel.commentSelection();
    // The frame leaves 24 on the left, right and bottom and 52 at the top. Bounds that start at
    // (10, 20) give a frame that starts at (-14, -32).
    const QRectF around = panel.node(a)->sceneBoundingRect().adjusted(-24, -52, 24, 24);
    EXPECT_EQ(QRectF(panel.comments()[1]->pos(), panel.comments()[1]->size()), around);
    panel.selectAll();
    EXPECT_EQ(panel.selectedNodes().size(), panel.nodeCount());
    EXPECT_TRUE(panel.links()[0].item->isSelected());
}

TEST_F(GraphOperations, TheVariablesTableNamesAndRemoves)
{
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    // The buttons are found by their visible text, so renaming one in the panel makes the checks
    // below fail.
    for (QPushButton* button : panel.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Add")) {
            addButton = button;
        } else if (button->text() == QStringLiteral("Remove")) {
            removeButton = button;
        }
    }
    ASSERT_NE(addButton, nullptr);
    ASSERT_NE(removeButton, nullptr);
    // This node refers to "value" before any such variable exists. Its chooser must still pick up
    // the variables added later.
    const int get = panel.addVariableNode(QStringLiteral("value"), false, {});
    for (int i = 0; i < 3; ++i) {
        addButton->click();
    }
    // A taken name gets the lowest free number, starting at 2.
    EXPECT_EQ(panel.variableNames(), QList<QString>({"value", "value2", "value3"}));
    QTableWidget* table = panel.variablesTable();
    // Remove works on the table's current row. Row 1 holds value2.
    table->setCurrentCell(1, 0);
    removeButton->click();
    EXPECT_EQ(panel.variableNames(), QList<QString>({"value", "value3"}));
    addButton->click();
    // The freed name value2 is used again, while the new variable goes to the end of the table.
    EXPECT_EQ(panel.variableNames(), QList<QString>({"value", "value3", "value2"}));
    EXPECT_TRUE(panel.isDirty());
    // The node's chooser follows the table.
    auto* chooser = qobject_cast<QComboBox*>(panel.node(get)->editors()[0]->widget());
    EXPECT_EQ(chooser->count(), 3);

    ASSERT_TRUE(panel.save());
    // Column 2 holds the value as text; the document must receive it as the number 12.
    table->item(0, 2)->setText(QStringLiteral("12"));
    EXPECT_TRUE(panel.isDirty());
    EXPECT_EQ(panel.document()["variables"][0]["value"], 12.0);
    ASSERT_TRUE(panel.save());
    qobject_cast<QComboBox*>(table->cellWidget(0, 1))->setCurrentText(QStringLiteral("vec3"));
    EXPECT_TRUE(panel.isDirty());
    // Changing the type drops the old value 12 and starts with the default of the new type, three
    // zeros for vec3.
    EXPECT_EQ(panel.document()["variables"][0]["value"], json({0.0, 0.0, 0.0}));
}

} // namespace
} // namespace orvane::editor
