// The graph canvas items: node geometry, pins, the embedded literal editors, link
// curves and comment frames, driven through the panel and the view as a user would.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GraphPanelFixture.h"
#include "graph/GraphColors.h"
#include "graph/GraphCommentItem.h"
#include "graph/GraphLinkItem.h"
#include "graph/GraphNodeItem.h"
#include "graph/GraphPinItem.h"
#include "graph/GraphView.h"

namespace orvane::editor {
namespace {

using graphtest::GraphPanelTest;
using nlohmann::json;
using visual::PinDef;
using visual::PinHint;
using visual::PinType;

// Builds graph items in two ways and checks what they show and what they store. The GraphItems
// tests make nodes and links directly, or open JSON text in the panel, then read geometry, editor
// widgets and literals without sending mouse input. The GraphCanvas tests show the panel with one
// scene unit to a pixel, then press, drag and double-click on comments and pins, or measure the
// fit and the grid. Pins listed in a definition keep their order as rows, and that order is also
// the index into inputs() and editors(), which is how the tests reach a widget.
visual::NodeDef makeDef(std::vector<PinDef> inputs, std::vector<PinDef> outputs)
{
    visual::NodeDef def;
    def.id = "test.node";
    def.label = "Test";
    def.category = "Math";
    def.description = "A node made by the test.";
    def.inputs = std::move(inputs);
    def.outputs = std::move(outputs);
    return def;
}

using GraphItems = GraphPanelTest;

// The expected numbers follow rows 26 units apart: pins sit at y 39, 65 and 91, and three rows
// give a height of 32 + 3 * 26 = 110. A node without pins still has room for one row, 32 + 26 =
// 58.
TEST_F(GraphItems, NodeGeometryPinsAndBadges)
{
    const visual::NodeDef three = makeDef(
        {{"in", PinType::exec}, {"a", PinType::number}, {"b", PinType::string, "Bee"}}, {{"out", PinType::number}});
    const visual::NodeDef empty = makeDef({}, {});
    GraphNodeItem node(panel, 1, three, json::object());
    // An array cannot be keyed by pin name, so the node has to hold an object even when it is
    // given this; literals() is checked for that below.
    GraphNodeItem bare(panel, 2, empty, json::array());
    // A reroute does not use the 300 wide layout: it is 18 by 18, with its pins 2 units in from
    // the left and right edges and at half height.
    GraphNodeItem reroute(panel, 3, *visual::findNode("flow.reroute"), json::object());

    EXPECT_EQ(node.width(), 300.0);
    EXPECT_EQ(node.height(), 110.0);
    ASSERT_EQ(node.inputs().size(), 3u);
    EXPECT_EQ(node.inputs()[0]->pos(), QPointF(0, 39));
    EXPECT_EQ(node.inputs()[1]->pos(), QPointF(0, 65));
    EXPECT_EQ(node.inputs()[2]->pos(), QPointF(0, 91));
    EXPECT_EQ(node.outputs()[0]->pos(), QPointF(300, 39));
    EXPECT_EQ(node.editors()[0], nullptr); // exec inputs have no editor
    ASSERT_NE(node.editors()[1], nullptr);
    // The editor is centred on its pin: it is 22 high, so a top of 54 puts its middle at 54 + 11 =
    // 65.
    EXPECT_EQ(node.editors()[1]->pos(), QPointF(94, 54));
    // The tooltip uses the label where the pin has one and falls back to the pin's own name, with
    // the type in brackets.
    EXPECT_EQ(node.inputs()[2]->toolTip(), QStringLiteral("Bee (string)"));
    EXPECT_EQ(node.inputs()[1]->toolTip(), QStringLiteral("a (number)"));
    EXPECT_EQ(node.toolTip(), QStringLiteral("A node made by the test."));
    // The flag picks the side to search, true for outputs. The name of an input therefore finds
    // nothing among the outputs and gives null.
    EXPECT_EQ(node.pin("b", false), node.inputs()[2]);
    EXPECT_EQ(node.pin("b", true), nullptr);

    EXPECT_EQ(QSizeF(bare.width(), bare.height()), QSizeF(300, 58));
    EXPECT_TRUE(bare.literals().is_object());

    EXPECT_EQ(QSizeF(reroute.width(), reroute.height()), QSizeF(18, 18));
    EXPECT_EQ(reroute.inputs()[0]->pos(), QPointF(2, 9));
    EXPECT_EQ(reroute.outputs()[0]->pos(), QPointF(16, 9));
    // An input without an editor keeps a null slot, so the indexes still match inputs().
    EXPECT_EQ(reroute.editors(), std::vector<QGraphicsProxyWidget*>{nullptr});
    EXPECT_EQ(reroute.toolTip(), QStringLiteral("Reroute: drag it to bend the link"));

    EXPECT_EQ(node.boundingRect(), QRectF(-5, -5, 310, 120));
    // Live state needs a larger area: the top rises from -5 to -24 and the right edge moves from
    // 305 to 475, while the bottom stays at 115. Qt expects boundingRect to cover all that is
    // painted, or traces of old drawing stay on the canvas.
    node.setLive(0.5f, {{0, QStringLiteral("12")}});
    EXPECT_EQ(node.boundingRect(), QRectF(-5, -24, 480, 139));
    EXPECT_EQ(node.value(0), QStringLiteral("12"));
    EXPECT_EQ(node.value(5), QString());
    // No glow and no values must bring the bounds back to the idle size.
    node.setLive(0.0f, {});
    EXPECT_EQ(node.boundingRect(), QRectF(-5, -5, 310, 120));
}

// After its label a pin gives a number default, then a text default, and the node turns the
// fitting one into a literal of the pin's type. On a boolean 0.25 becomes true rather than being
// rounded down to false, and the text 1,2,3 on a vec3 becomes an array of three numbers.
TEST_F(GraphItems, LiteralEditorsFollowPinTypeAndHint)
{
    const visual::NodeDef def = makeDef(
        {
            {"n", PinType::number, {}, 1.5},
            {"flag", PinType::boolean, {}, 0.25},
            {"v", PinType::vec3, {}, 0.0, "1,2,3"},
            {"s", PinType::string, {}, 0.0, "hello"},
            {"key", PinType::string, {}, 0.0, "Space", PinHint::key},
            {"button", PinType::string, {}, 0.0, "Middle", PinHint::mouseButton},
            {"pad", PinType::string, {}, 0.0, "Start", PinHint::gamepadButton},
            {"axis", PinType::string, {}, 0.0, "Sideways", PinHint::gamepadAxis},
            {"var", PinType::string, {}, 0.0, "", PinHint::variable},
            {"who", PinType::entity},
            {"what", PinType::any},
            {"prefab", PinType::string, {}, 0.0, "Content/", PinHint::asset},
        },
        {});
    panel.addVariable(QStringLiteral("hp"), QStringLiteral("number"));
    panel.addVariable(QStringLiteral("ammo"), QStringLiteral("number"));
    // Adding the variables may already have marked the panel as changed, so the flag is compared
    // with its earlier value. Filling in defaults while a node is built must not count as an edit.
    const bool dirtyBefore = panel.isDirty();
    // A given literal wins over the pin's default, so var starts as ammo. A key that matches no
    // pin, such as extra, is kept in the literals.
    GraphNodeItem node(panel, 1, def, json{{"var", "ammo"}, {"extra", 5}});
    EXPECT_EQ(panel.isDirty(), dirtyBefore);

    EXPECT_EQ(node.literals(), json({{"n", 1.5},
                                     {"flag", true},
                                     {"v", {1.0, 2.0, 3.0}},
                                     {"s", "hello"},
                                     {"key", "Space"},
                                     {"button", "Middle"},
                                     {"pad", "Start"},
                                     {"axis", "Sideways"},
                                     {"var", "ammo"},
                                     {"who", ""},
                                     {"what", 0.0},
                                     {"prefab", "Content/"},
                                     {"extra", 5}}));
    // The index is the pin's place in the list above. None of these pins is exec, so each has an
    // editor to dereference.
    auto widget = [&](std::size_t i) { return node.editors()[i]->widget(); };
    EXPECT_EQ(qobject_cast<QDoubleSpinBox*>(widget(0))->value(), 1.5);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(widget(1))->isChecked());
    auto* vector = qobject_cast<QLineEdit*>(widget(2));
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(vector->text(), QStringLiteral("1, 2, 3"));
    EXPECT_EQ(vector->placeholderText(), QStringLiteral("x, y, z"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(widget(3))->text(), QStringLiteral("hello"));

    struct Choice {
        std::size_t index;
        int count;
        const char* shown;
        bool editable;
    };
    // The counts cover the whole list in each chooser, so a choice added to or removed from a list
    // changes a number here. For the variable chooser, 2 stands for hp and ammo.
    const Choice choices[] = {{4, 48, "Space", false},
                              {5, 3, "Middle", false},
                              {6, 15, "Start", false},
                              {7, 6, "LeftX", false}, // a name not in the list shows the first entry
                              {8, 2, "ammo", true}};
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.index);
        auto* box = qobject_cast<QComboBox*>(widget(c.index));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->count(), c.count);
        EXPECT_EQ(box->currentText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(box->isEditable(), c.editable);
    }
    EXPECT_EQ(node.literals()["axis"], "Sideways"); // not rewritten until edited
    EXPECT_EQ(qobject_cast<QLineEdit*>(widget(9))->placeholderText(), QStringLiteral("self (or a name)"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(widget(10))->text(), QStringLiteral("0.0"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(widget(11))->text(), QStringLiteral("Content/"));
    EXPECT_EQ(widget(0)->size(), QSize(108, 22));

    // Renaming a variable refills the choosers without touching the literal.
    panel.variablesTable()->item(1, 0)->setText(QStringLiteral("clips"));
    // Row 1 was ammo, so the names are now hp and clips. The chooser goes on showing ammo, the
    // stored literal, although its list no longer has it; being editable, the box can hold text
    // that is not an entry.
    node.reloadVariables(panel.variableNames());
    auto* variable = qobject_cast<QComboBox*>(widget(8));
    EXPECT_EQ(variable->count(), 2);
    EXPECT_EQ(variable->itemText(1), QStringLiteral("clips"));
    EXPECT_EQ(variable->currentText(), QStringLiteral("ammo"));
}

// The limits of a widget must not leak into the document. The spin boxes show three decimals and
// stop at 10,000,000 either way, so 12.3456 reads 12.346 and 2e8 reads 10000000.000, while the
// stored numbers stay exact until an edit.
TEST_F(GraphItems, EditsStoreLiteralsOnlyWhenTheUserEdits)
{
    openText(R"({"nodes": [{"id": 1, "type": "math.add", "inputs": {"a": 12.3456, "b": 2e8}},
        {"id": 2, "type": "debug.log"}, {"id": 3, "type": "debug.line", "inputs": {"from": [0.1, 0.5, 2]}},
        {"id": 4, "type": "text.translate"}]})");
    GraphNodeItem* add = panel.node(1);
    auto* a = qobject_cast<QDoubleSpinBox*>(add->editors()[0]->widget());
    auto* b = qobject_cast<QDoubleSpinBox*>(add->editors()[1]->widget());
    EXPECT_EQ(a->text(), QStringLiteral("12.346"));
    EXPECT_EQ(b->text(), QStringLiteral("10000000.000"));
    EXPECT_EQ(add->literals()["a"], 12.3456);
    EXPECT_EQ(add->literals()["b"], 2e8);
    EXPECT_FALSE(panel.isDirty());
    // This counts as an edit: the box clamps -3e9 to its lower bound, and the clamped number is
    // what gets stored.
    b->setValue(-3e9);
    EXPECT_EQ(add->literals()["b"], -1e7);
    EXPECT_TRUE(panel.isDirty());

    // Index 1, because the exec input takes slot 0 and has no editor.
    auto* message = qobject_cast<QLineEdit*>(panel.node(2)->editors()[1]->widget());
    struct Case {
        const char* text;
        json stored;
    };
    // This input takes numbers and text, so the content decides. 42 is stored as a number, while
    // 4x2 stays text because not all of it is a number. nan and -inf stay text too, since JSON
    // cannot write them as numbers.
    for (const Case& c : {Case{"42", 42.0}, Case{"4x2", "4x2"}, Case{"nan", "nan"}, Case{"-inf", "-inf"}}) {
        SCOPED_TRACE(c.text);
        message->setText(QString::fromLatin1(c.text));
        // setText does not send editingFinished, which a user causes with Return or by leaving the
        // field, so the test sends it.
        emit message->editingFinished();
        EXPECT_EQ(panel.node(2)->literals()["message"], c.stored);
    }
    // A string pin keeps digits as text, unlike the message input above, so 42 must come back in
    // quotes.
    auto* key = qobject_cast<QLineEdit*>(panel.node(4)->editors()[0]->widget());
    key->setText(QStringLiteral("42"));
    emit key->editingFinished();
    EXPECT_EQ(panel.node(4)->literals()["key"], "42");

    auto* from = qobject_cast<QLineEdit*>(panel.node(3)->editors()[1]->widget());
    EXPECT_EQ(from->text(), QStringLiteral("0.1, 0.5, 2"));
    // The parts need commas between them and must be finite. Text that fails this stores zeros for
    // the whole vector: the first case leaves 1, 2, 3 behind, so the zeros after the second show
    // that the old value is not kept, and one nan spoils all three parts.
    for (const Case& c :
         {Case{"1, 2, 3", {1.0, 2.0, 3.0}}, Case{"1 2 3", {0.0, 0.0, 0.0}}, Case{"nan, 1, 1", {0.0, 0.0, 0.0}}}) {
        SCOPED_TRACE(c.text);
        from->setText(QString::fromLatin1(c.text));
        emit from->editingFinished();
        EXPECT_EQ(panel.node(3)->literals()["from"], c.stored);
    }
}

// A text literal longer than a line edit holds (it would drop the rest, and take the
// window seconds to lay out at megabytes) shows cut and read-only, and stays whole in
// the document.
TEST_F(GraphItems, ALiteralTooLongToHoldShowsCutAndStaysAsStored)
{
    // A QLineEdit holds 32767 characters by default, so 40000 is enough to be cut.
    const std::string longText(40000, 'x');
    openText(QByteArray::fromStdString(json{{"nodes",
                                             {{{"id", 1}, {"type", "debug.log"}, {"inputs", {{"message", longText}}}},
                                              {{"id", 2}, {"type", "var.get"}, {"inputs", {{"name", longText}}}}}}}
                                           .dump()));
    auto* message = qobject_cast<QLineEdit*>(panel.node(1)->editors()[1]->widget());
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isReadOnly());
    // The exact length of the cut text is left open; a short preview is enough.
    EXPECT_LT(message->text().size(), 1000);
    auto* name = qobject_cast<QComboBox*>(panel.node(2)->editors()[0]->widget());
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->isEnabled());
    // The signal can still arrive at a read-only field. Storing the field's text at this point
    // would replace the long literal with the cut one.
    emit message->editingFinished();
    EXPECT_FALSE(panel.isDirty());
    ASSERT_TRUE(panel.save());
    // Reading the file back tests the stored document, not what the widgets show.
    const json saved = json::parse(readFile(panel.file()));
    EXPECT_EQ(saved["nodes"][0]["inputs"]["message"], longText);
    EXPECT_EQ(saved["nodes"][1]["inputs"]["name"], longText);
}

// A link takes over the input but does not discard its literal: 7 goes out of sight on connecting
// and is back in the editor after unlinking. The editor and pin pointers are fetched once, so the
// test relies on both calls updating the existing items instead of rebuilding them.
TEST_F(GraphItems, ALinkedInputHidesItsEditorAndFillsItsPin)
{
    openText(R"({"nodes": [{"id": 1, "type": "math.add"}, {"id": 2, "type": "math.add", "inputs": {"a": 7}}]})");
    QGraphicsProxyWidget* editor = panel.node(2)->editors()[0];
    GraphPinItem* in = panel.pin(2, "a", false);
    EXPECT_TRUE(editor->isVisible());
    ASSERT_TRUE(panel.connectPins(1, "result", 2, "a"));
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(in->connected());
    EXPECT_TRUE(panel.pin(1, "result", true)->connected());
    ASSERT_TRUE(panel.disconnectInput(2, "a"));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(in->connected());
    EXPECT_EQ(qobject_cast<QDoubleSpinBox*>(editor->widget())->value(), 7.0);
}

TEST_F(GraphItems, LinkCurvesWidthsAndColours)
{
    GraphLinkItem exec(PinType::exec);
    GraphLinkItem data(PinType::number);
    EXPECT_EQ(exec.pen().widthF(), 3.0);
    EXPECT_EQ(data.pen().widthF(), 2.0);
    EXPECT_EQ(data.color(), pinColor(PinType::number));
    // Below the default z of 0, so links are drawn under items that keep the default.
    EXPECT_EQ(exec.zValue(), -1.0);
    struct Case {
        QPointF from, to, c1, c2;
    };
    // The four elements are the start, two control points and the end. The control points lie half
    // the horizontal distance from their ends, but at least 40: a gap of 10 gives 40 and 10 - 40 =
    // -30, and a gap of 300 gives 150 for both.
    for (const Case& c : {Case{{0, 0}, {10, 0}, {40, 0}, {-30, 0}}, Case{{0, 0}, {300, 100}, {150, 0}, {150, 100}}}) {
        data.setEnds(c.from, c.to);
        const QPainterPath& path = data.path();
        ASSERT_EQ(path.elementCount(), 4);
        EXPECT_EQ(QPointF(path.elementAt(1)), c.c1);
        EXPECT_EQ(QPointF(path.elementAt(2)), c.c2);
        EXPECT_EQ(QPointF(path.elementAt(3)), c.to);
    }
    // A click within 5 units of the line hits it.
    data.setEnds({0, 0}, {300, 0});
    // With both ends at y 0 the curve is flat, so the y of the point is its distance from the
    // line: 4 is within reach and 7 is not.
    EXPECT_TRUE(data.shape().contains(QPointF(150, 4)));
    EXPECT_FALSE(data.shape().contains(QPointF(150, 7)));
    // An input dragged to the right still leaves to the left.
    const QPainterPath fromInput = linkCurve({0, 0}, {10, 0}, -1.0);
    // The last argument is the direction in which the curve leaves its start, so -1 turns the
    // minimum offset of 40 into -40.
    EXPECT_EQ(QPointF(fromInput.elementAt(1)), QPointF(-40, 0));
}

// For tests that need a panel on screen. SetUp removes any zoom and centres the origin, so
// distances in the scene equal distances in pixels and positions near the origin can be clicked.
class GraphCanvas : public GraphPanelTest {
protected:
    void SetUp() override
    {
        openText("{}");
        panel.show();
        // Centring depends on the view's real size and mouse input on an exposed window, so both
        // wait for this. A fatal failure here makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        view()->resetTransform();
        view()->centerOn(0, 0);
    }

    GraphView* view() { return panel.view(); }
    // Rounds to whole pixels and uses the view's scroll position at the time of the call, so
    // points are converted just before use.
    QPoint at(QPointF scenePoint) { return view()->mapFromScene(scenePoint); }

    // Presses, moves in four equal steps and releases at the end point. The moves are needed
    // because items follow a drag through move events; a release somewhere else would not stand in
    // for them. From (295, 195) to (20, 10), each step is (-68.75, -46.25).
    void drag(QPointF from, QPointF to)
    {
        QWidget* viewport = view()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, at(from));
        const QPointF step = (to - from) / 4.0;
        for (int i = 1; i <= 4; ++i) {
            QTest::mouseMove(viewport, at(from + step * i));
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at(to));
    }
};

TEST_F(GraphCanvas, CommentGripResizesWithoutSelectingAndStopsAtTheMinimum)
{
    panel.addComment(QRectF(0, 0, 300, 200), QStringLiteral("Frame"));
    GraphCommentItem* comment = panel.comments()[0];
    // The press lands 5 units inside the bottom right corner. Moving by (-275, -185) would leave
    // 25 by 15, so the size stops at the minimum of 160 by 80, and the frame itself stays where it
    // was.
    drag(QPointF(295, 195), QPointF(20, 10));
    EXPECT_EQ(comment->size(), QSizeF(160, 80));
    EXPECT_FALSE(comment->isSelected());
    EXPECT_EQ(comment->pos(), QPointF(0, 0));
}

// Nodes are 300 wide, so the one at x 20 ends at 320, inside the 400 wide frame, while the one at
// x 200 ends at 500 and sticks out. The third lies within the frame but is selected before the
// press; it is expected to be left out of the carried items and to stay in place.
TEST_F(GraphCanvas, DraggingACommentCarriesOnlyWhatLiesWhollyInside)
{
    const int inside = panel.addNode("math.add", QPointF(20, 40));
    const int half = panel.addNode("math.add", QPointF(200, 40));
    const int chosen = panel.addNode("time.now", QPointF(20, 200));
    panel.addComment(QRectF(0, 0, 400, 300), QStringLiteral("Frame"));
    GraphCommentItem* comment = panel.comments()[0];
    panel.node(chosen)->setSelected(true);

    QWidget* viewport = view()->viewport();
    // The nodes start at y 40, so a press at y 10 reaches the comment and not a node on top of it.
    // The carried items are collected at the press, before the first move.
    QTest::mousePress(viewport, Qt::LeftButton, {}, at(QPointF(150, 10)));
    // Copied, because the comment's own list is empty again after the release.
    const std::vector<QGraphicsItem*> carried = comment->carried();
    EXPECT_EQ(carried, std::vector<QGraphicsItem*>{panel.node(inside)});
    for (int i = 1; i <= 4; ++i) {
        QTest::mouseMove(viewport, at(QPointF(150 + 10 * i, 10 + 5 * i)));
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at(QPointF(190, 30)));
    // The pointer travels (40, 20), and the comment and the node it carries move by the same
    // amount: (20, 40) becomes (60, 60).
    EXPECT_EQ(comment->pos(), QPointF(40, 20));
    EXPECT_EQ(panel.node(inside)->pos(), QPointF(60, 60));
    EXPECT_EQ(panel.node(half)->pos(), QPointF(200, 40));
    EXPECT_EQ(panel.node(chosen)->pos(), QPointF(20, 200));
    EXPECT_TRUE(comment->carried().empty());
}

TEST_F(GraphCanvas, RenamingTakesAnEmptyTitleAndOnlyTheTitleBandAsks)
{
    panel.addComment(QRectF(0, 0, 300, 200), QStringLiteral("Frame"));
    GraphCommentItem* comment = panel.comments()[0];
    panel.commitUndo();
    // Saving clears the dirty flag, so the check after the dialog tells whether the rename itself
    // counts as a change.
    ASSERT_TRUE(panel.save());
    {
        // y 100 is in the body of the frame, where a double-click must not ask for a title; y 12
        // below is in the title band.
        const orvane::test::NoDialog quiet;
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, at(QPointF(150, 100)));
    }
    {
        // An empty answer that was accepted is a valid title and replaces Frame.
        const auto answer = orvane::test::answerInputDialog(QString());
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, at(QPointF(150, 12)));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(comment->text(), QString());
    EXPECT_TRUE(panel.isDirty());
    comment->setText(QStringLiteral("Kept"));
    {
        // A cancelled Qt input dialog gives empty text as well, so the text alone cannot tell the
        // two apart. Kept would be lost if a cancel were treated like the empty answer above.
        const auto cancel = orvane::test::cancelInputDialog();
        comment->rename();
        EXPECT_TRUE(cancel.answered());
    }
    EXPECT_EQ(comment->text(), QStringLiteral("Kept"));
}

TEST_F(GraphCanvas, DraggingBetweenPinsLinksAndDraggingOffAnInputUnlinks)
{
    const int from = panel.addNode("math.add", QPointF(-320, -100));
    const int to = panel.addNode("math.add", QPointF(20, 0));
    const QPointF out = panel.pin(from, "result", true)->scenePos();
    // The drop is 3 units off in both directions and must still find the pin. It starts at the
    // right edge of the first node, x -320 + 300 = -20, and b is the second input, so its pin is
    // at (20, 65).
    drag(out, panel.pin(to, "b", false)->scenePos() + QPointF(3, 3));
    ASSERT_EQ(panel.linkCount(), 1u);
    EXPECT_EQ(panel.links()[0].toPin, "b");
    // The link follows a moved node.
    panel.node(to)->setPos(QPointF(40, 30));
    // Moving the node to (40, 30) puts the pin at (40, 95), and the end of the path has to be
    // there without another call to the panel.
    EXPECT_EQ(panel.links()[0].item->path().currentPosition(), panel.pin(to, "b", false)->scenePos());
    // Starting on a linked input picks up its link; letting go over empty canvas removes it.
    drag(panel.pin(to, "b", false)->scenePos(), QPointF(-100, 200));
    EXPECT_EQ(panel.linkCount(), 0u);
    // No dragged line is left behind.
    for (QGraphicsItem* item : panel.scene()->items()) {
        EXPECT_EQ(dynamic_cast<QGraphicsPathItem*>(item), nullptr);
    }
}

TEST_F(GraphCanvas, FitGraphNeverMagnifiesAndTheGridHasMajorLines)
{
    panel.addNode("time.now", QPointF(100, 100));
    panel.fitGraph();
    // One small node would fit at a larger scale, so a scale of 1 shows the cap at work.
    EXPECT_EQ(view()->transform().m11(), 1.0);
    const QPointF centre = view()->mapToScene(view()->viewport()->rect().center());
    // The node starts at x 100 and is 300 wide, so its middle is at 250. The tolerance allows for
    // whole-pixel rounding.
    EXPECT_NEAR(centre.x(), 100 + 150, 3.0);

    QImage image(256, 256, QImage::Format_RGB32);
    QPainter painter(&image);
    // The painter has no transform, so a pixel in the image has the same coordinates as its point
    // in the scene.
    view()->drawBackground(&painter, QRectF(0, 0, 256, 256));
    painter.end();
    // Lines are 32 apart and every fourth is major, at 0 and 128. Row 5 lies between horizontal
    // lines, so the vertical ones alone set these colours; column 16 is between lines and shows
    // the plain background.
    EXPECT_EQ(image.pixelColor(0, 5), QColor(38, 41, 48));   // through the origin
    EXPECT_EQ(image.pixelColor(32, 5), QColor(30, 32, 37));  // a minor line
    EXPECT_EQ(image.pixelColor(128, 5), QColor(38, 41, 48)); // every fourth
    EXPECT_EQ(image.pixelColor(16, 5), QColor(0x12, 0x13, 0x16));
}

} // namespace
} // namespace orvane::editor
