// The tool bar, the node picker, the context menus of pins, nodes, links and comments,
// and links released on empty canvas.

#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGraphicsScene>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/script/NodeCatalogue.h>

#include "GraphPanelFixture.h"
#include "graph/GraphCommentItem.h"
#include "graph/GraphDocument.h"
#include "graph/GraphLinkItem.h"
#include "graph/GraphNodeItem.h"
#include "graph/GraphNodePicker.h"
#include "graph/GraphPinItem.h"
#include "graph/GraphView.h"

namespace orvane::editor {
namespace {

// Opens the node picker and the context menus the way the panel's own buttons and mouse handling
// do, then checks the nodes, links and comments that come out. SetUp gives each test an open,
// empty graph, so the first node added gets id 1. pickType prepares the choice first and then runs
// the action that opens the picker, while menuAt builds a menu without showing it, so a test
// triggers its entries directly. Expected picker rows are worked out from the node library rather
// than listed by hand, so a new node type needs no change here.
class GraphMenus : public graphtest::GraphPanelTest {
protected:
    void SetUp() override { openText("{}"); }

    // Runs `action`, which must open the node picker, and chooses the row of `type` in
    // it; returns the rows the picker offered.
    template <typename Action>
    static QStringList pickType(std::string_view type, Action&& action)
    {
        QStringList rows;
        // The answer has to be prepared before action() runs: the picker holds up its caller until
        // it closes, so nothing after action() could choose a row. The type must exist in the
        // library, because the result of findNode is dereferenced unchecked.
        const auto pick = orvane::test::pickListEntry(QString::fromLatin1(kNodePickerName),
                                                      pickerRow(*visual::findNode(type)), &rows);
        action();
        EXPECT_TRUE(pick.answered());
        return rows;
    }

    // The caller owns the menu. It is null where nothing under the point has a menu, as on empty
    // canvas, so check it before reading entries. The point is in scene coordinates.
    std::unique_ptr<QMenu> menuAt(QPointF p) { return std::unique_ptr<QMenu>(panel.contextMenuAt(p, &panel)); }

    // Keeps the menu's order. A separator would show up as an empty string, so comparing the whole
    // list also pins down where separators stand.
    static QStringList texts(const QMenu& menu)
    {
        QStringList out;
        for (QAction* action : menu.actions()) {
            out << action->text();
        }
        return out;
    }

    // Matches the whole text, so "Rename…" needs its ellipsis character. A missing entry records a
    // failure with the text looked for and returns null.
    static QAction* action(const QMenu& menu, const QString& text)
    {
        for (QAction* a : menu.actions()) {
            if (a->text() == text) {
                return a;
            }
        }
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }

    QPointF pinCentre(int node, std::string_view name, bool output)
    {
        return panel.pin(node, name, output)->sceneBoundingRect().center();
    }
};

TEST_F(GraphMenus, PickerSearchIgnoresCaseAndNeverOffersReroutes)
{
    std::vector<std::string_view> lower;
    std::vector<std::string_view> upper;
    for (const visual::NodeDef& def : visual::nodeLibrary()) {
        if (pickerOffers(def, QStringLiteral("vec"), {})) {
            lower.push_back(def.id);
        }
        if (pickerOffers(def, QStringLiteral("VEC"), {})) {
            upper.push_back(def.id);
        }
        // With no search text the two sides must agree for each type, so this catches both a
        // missing ordinary node and an offered reroute.
        EXPECT_EQ(pickerOffers(def, QString(), {}), !graphdoc::isReroute(def)) << def.id;
    }
    // Two empty lists would be equal too, so the comparison below means something only once there
    // is a match.
    EXPECT_FALSE(lower.empty());
    EXPECT_EQ(lower, upper);
}

TEST_F(GraphMenus, RealPickerMovesWithinItsRowsAndReturnsTheCurrentType)
{
    std::string chosen = "unset";
    auto drive = [](const char* search, std::function<void(QListWidget&, QLineEdit&)> keys) {
        // pickNode blocks while its popup is open, so the keys are queued first and run from the
        // popup's own event loop. Both captures are copies because the timer fires after drive()
        // has returned.
        QTimer::singleShot(0, [search, keys] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activePopupWidget());
            ASSERT_NE(dialog, nullptr);
            auto* field = dialog->findChild<QLineEdit*>();
            auto* list = dialog->findChild<QListWidget*>();
            EXPECT_EQ(field->placeholderText(), QStringLiteral("Search nodes…"));
            // The keys go to the search field throughout, also Up, Down and Return; the field has
            // to pass them on to the list while it keeps the focus.
            QTest::keyClicks(field, QString::fromLatin1(search));
            keys(*list, *field);
        });
    };
    // "vector" rows: Down never passes the last row, Up never the first.
    drive("vector", [](QListWidget& list, QLineEdit& field) {
        ASSERT_GE(list.count(), 2);
        // Sends one press more than there are rows. With 3 rows that is 4 presses, enough to reach
        // row 2 from anywhere and then push against the end.
        for (int i = 0; i <= list.count(); ++i) {
            QTest::keyClick(&field, Qt::Key_Down);
        }
        EXPECT_EQ(list.currentRow(), list.count() - 1);
        for (int i = 0; i <= list.count(); ++i) {
            QTest::keyClick(&field, Qt::Key_Up);
        }
        EXPECT_EQ(list.currentRow(), 0);
        // From row 0 a single Down makes row 1 current, and Return takes it. That is why the
        // result is compared with the second match below.
        QTest::keyClick(&field, Qt::Key_Down);
        QTest::keyClick(&field, Qt::Key_Return);
    });
    chosen = pickNode(&panel, QPoint(10, 10), {});
    std::vector<std::string> vectors;
    // Collects the matches in library order, so the check on the second one also requires the
    // picker to list its rows in that order.
    for (const visual::NodeDef& def : visual::nodeLibrary()) {
        if (pickerOffers(def, QStringLiteral("vector"), {})) {
            vectors.emplace_back(def.id);
        }
    }
    ASSERT_GE(vectors.size(), 2u);
    EXPECT_EQ(chosen, vectors[1]);

    // Return on an empty list does nothing; Escape closes without a type.
    drive("zzzz-no-such-node", [](QListWidget& list, QLineEdit& field) {
        EXPECT_EQ(list.count(), 0);
        QTest::keyClick(&field, Qt::Key_Return);
        // The popup must still be open after Return, otherwise the Escape that follows would prove
        // nothing.
        EXPECT_NE(QApplication::activePopupWidget(), nullptr);
        QTest::keyClick(&field, Qt::Key_Escape);
    });
    // An empty string is how pickNode reports that it was closed without a choice.
    EXPECT_EQ(pickNode(&panel, QPoint(10, 10), {}), "");
}

TEST_F(GraphMenus, ToolBarListsItsButtonsInOrderWithTheirKeys)
{
    QList<QToolButton*> buttons;
    std::vector<std::pair<std::string, std::string>> shown; // text, tool tip
    QLayout* row = panel.layout()->itemAt(0)->layout();
    ASSERT_NE(row, nullptr);
    for (int i = 0; i < row->count(); ++i) {
        // Layout items that hold no widget, such as spacers, give a null pointer here and are
        // skipped, as are widgets of other kinds.
        if (auto* button = qobject_cast<QToolButton*>(row->itemAt(i)->widget())) {
            buttons << button;
            shown.emplace_back(button->text().toStdString(), button->toolTip().toStdString());
        }
    }
    const std::vector<std::pair<std::string, std::string>> expected{
        {"", "Undo (Ctrl+Z)"},
        {"", "Redo (Ctrl+Shift+Z)"},
        {"Add Node", "Add a node (Space or right-click on the canvas)"},
        {"Comment", "Frame the selected nodes in a comment (C)"},
        {"", "Show the whole graph"},
        {"Save", "Save (Ctrl+S); a running game reloads it"},
        {"", "Mouse and keys of the canvas"},
    };
    // Stops the test on a mismatch, because the clicks below pick buttons by position: 2 is Add
    // Node and 0 is Undo.
    ASSERT_EQ(shown, expected);

    // Add Node opens the picker; Undo takes the node away again.
    pickType("math.add", [&] { buttons[2]->click(); });
    EXPECT_EQ(panel.nodeCount(), 1u);
    // Commits the added node to the undo history before the Undo button is clicked.
    panel.commitUndo();
    buttons[0]->click();
    EXPECT_EQ(panel.nodeCount(), 0u);
}

TEST_F(GraphMenus, NodePickerAddsAtThePointAndNeedsAFile)
{
    const QStringList offered = pickType("math.add", [&] { panel.showNodePicker(QPointF(64, 32)); });
    ASSERT_EQ(panel.nodeCount(), 1u);
    EXPECT_EQ(panel.node(1)->def().id, "math.add");
    EXPECT_EQ(panel.node(1)->pos(), QPointF(64, 32));
    // The library holds two reroute types, flow.reroute and data.reroute, hence the 2.
    EXPECT_EQ(static_cast<std::size_t>(offered.size()), visual::nodeLibrary().size() - 2); // all but the reroutes

    // This panel has not opened a file, unlike the fixture's, so asking for the picker must
    // neither show a popup nor add a node.
    GraphEditorPanel fresh(QString(), nullptr);
    const orvane::test::NoDialog quiet;
    fresh.showNodePicker({});
    EXPECT_EQ(fresh.nodeCount(), 0u);
}

TEST_F(GraphMenus, LinkReleasedOnEmptyCanvasOffersFittingTypesAndLinksTheChoice)
{
    const int add = panel.addNode("math.add", QPointF(0, 0));
    const int log = panel.addNode("debug.log", QPointF(0, 400));
    struct Case {
        int node;
        const char* pin;
        bool output;
    };
    const QPointF drop(700, 200);
    for (const Case& c :
         {Case{add, "result", true}, Case{add, "a", false}, Case{log, "then", true}, Case{log, "in", false}}) {
        SCOPED_TRACE(c.pin);
        GraphPinItem* from = panel.pin(c.node, c.pin, c.output);
        ASSERT_NE(from, nullptr);
        const auto type = from->def().type;
        // Builds the expected offer independently of the picker: each type that has at least one
        // pin able to take the other end of the dragged link.
        std::vector<std::string_view> expected;
        QStringList expectedRows;
        for (const visual::NodeDef& def : visual::nodeLibrary()) {
            if (graphdoc::isReroute(def)) {
                continue;
            }
            // A link dragged from an output needs an input on the new node, and one dragged from
            // an input needs an output.
            for (const visual::PinDef& other : c.output ? def.inputs : def.outputs) {
                // compatible() takes the output's type first and the input's second, so the
                // dragged pin's type changes sides with the direction of the drag.
                const auto out = c.output ? type : other.type;
                const auto in = c.output ? other.type : type;
                if (graphdoc::compatible(out, in)) {
                    expected.push_back(def.id);
                    expectedRows.append(pickerRow(def));
                    // A type gets one row however many of its pins fit. For a drag from "result",
                    // math.add fits with both "a" and "b" but is listed once.
                    break;
                }
            }
        }
        const std::string_view choice = expected.front();
        EXPECT_EQ(pickType(choice, [&] { panel.pinDragFinished(from, drop); }), expectedRows);
        ASSERT_FALSE(panel.links().empty());
        // The new link is the last in the list. The new node is whichever end was not dragged
        // from.
        const GraphEditorPanel::Link& link = panel.links().back();
        const int made = c.output ? link.to : link.from;
        EXPECT_EQ(c.output ? link.from : link.to, c.node);
        EXPECT_EQ(c.output ? link.fromPin : link.toPin, c.pin);
        const GraphNodeItem* node = panel.node(made);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(std::string(node->def().id), choice);
        // The new node's near edge meets the drop point. Dragging from an output puts its left
        // edge at x = 700; dragging from an input puts its right edge there, so a node 160 wide
        // would start at 540. In both cases y is 200 - 26 = 174.
        const double left = c.output ? drop.x() : drop.x() - node->width();
        EXPECT_EQ(node->pos(), QPointF(left, drop.y() - 26));
        // Takes the new node and its link away again, so each case starts with just the two
        // original nodes.
        panel.removeNode(made);
    }

    // Off a connected input: the link goes, no picker.
    ASSERT_TRUE(panel.connectPins(add, "result", log, "message"));
    {
        const orvane::test::NoDialog quiet;
        panel.pinDragFinished(panel.pin(log, "message", false), drop);
    }
    EXPECT_EQ(panel.linkCount(), 0u);

    // A cancelled picker changes nothing.
    const std::size_t nodes = panel.nodeCount();
    {
        const auto close = orvane::test::dismissPopup();
        panel.pinDragFinished(panel.pin(add, "result", true), drop);
        EXPECT_TRUE(close.answered());
    }
    EXPECT_EQ(panel.nodeCount(), nodes);
}

TEST_F(GraphMenus, PinNodeAndLinkMenusOfferWhatApplies)
{
    const int a = panel.addNode("math.add", QPointF(0, 0));
    const int b = panel.addNode("math.add", QPointF(400, 0));
    const int lone = panel.addNode("math.add", QPointF(0, 400));

    // A pin within reach, even over the node body.
    auto pinMenu = menuAt(pinCentre(a, "result", true) + QPointF(-3, 3));
    ASSERT_NE(pinMenu, nullptr);
    EXPECT_EQ(texts(*pinMenu), (QStringList{"Break Links", "Delete Node"}));
    // The entry is still listed on a pin without links, but disabled.
    EXPECT_FALSE(action(*pinMenu, "Break Links")->isEnabled());

    ASSERT_TRUE(panel.connectPins(a, "result", b, "a"));
    pinMenu = menuAt(pinCentre(b, "a", false));
    ASSERT_TRUE(action(*pinMenu, "Break Links")->isEnabled());
    action(*pinMenu, "Break Links")->trigger();
    EXPECT_EQ(panel.linkCount(), 0u);

    // The point is in the node's own coordinates and lies away from its pins, since a pin within
    // reach would bring up the pin menu instead.
    auto nodeMenu = menuAt(panel.node(lone)->mapToScene(QPointF(150, 14)));
    ASSERT_NE(nodeMenu, nullptr);
    EXPECT_EQ(texts(*nodeMenu), (QStringList{"Delete Node", "Duplicate", "Break All Links"}));
    EXPECT_FALSE(action(*nodeMenu, "Break All Links")->isEnabled());
    action(*nodeMenu, "Duplicate")->trigger();
    EXPECT_EQ(panel.nodeCount(), 4u);

    ASSERT_TRUE(panel.connectPins(a, "result", b, "a"));
    // Duplicating leaves the copy selected. Without clearing that, the menu would count 4 selected
    // items instead of 3.
    panel.scene()->clearSelection();
    panel.node(a)->setSelected(true);
    panel.node(b)->setSelected(true);
    panel.links()[0].item->setSelected(true);
    nodeMenu = menuAt(panel.node(a)->mapToScene(QPointF(150, 14)));
    ASSERT_NE(nodeMenu, nullptr);
    // Two nodes and the link between them make 3; links count as selected items too.
    EXPECT_EQ(texts(*nodeMenu).front(), QStringLiteral("Delete 3 Selected"));
    EXPECT_TRUE(action(*nodeMenu, "Break All Links")->isEnabled());

    // The point on the path is used as a scene position without mapping, which holds as long as
    // the link item itself sits at the scene origin.
    const QPointF mid = panel.links()[0].item->path().pointAtPercent(0.5);
    auto linkMenu = menuAt(mid);
    ASSERT_NE(linkMenu, nullptr);
    EXPECT_EQ(texts(*linkMenu), (QStringList{"Remove Link", "Add Reroute Point"}));
    action(*linkMenu, "Add Reroute Point")->trigger();
    // The reroute turns the one link into two and adds a node: links go from 1 to 2, nodes from 4
    // to 5.
    EXPECT_EQ(panel.linkCount(), 2u);
    EXPECT_EQ(panel.nodeCount(), 5u);
    // Looked up again through links(), because the reroute replaced the link whose middle was
    // taken above.
    const QPointF secondMid = panel.links()[0].item->path().pointAtPercent(0.5);
    linkMenu = menuAt(secondMid);
    ASSERT_NE(linkMenu, nullptr);
    action(*linkMenu, "Remove Link")->trigger();
    EXPECT_EQ(panel.linkCount(), 1u);

    EXPECT_EQ(menuAt(QPointF(2000, 2000)), nullptr);
}

TEST_F(GraphMenus, CommentMenuRecoloursRenamesAndSurvivesItsComment)
{
    panel.addComment(QRectF(0, 0, 300, 200), QStringLiteral("Notes"));
    // Saving clears the dirty state, so the first colour change below has to set it again by
    // itself.
    ASSERT_TRUE(panel.save());
    GraphCommentItem* comment = panel.comments()[0];
    auto menu = menuAt(QPointF(150, 120));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(*menu), (QStringList{"Add Node Here…", "Rename…", "Colour", "Delete Comment"}));
    QMenu* colours = action(*menu, "Colour")->menu();
    ASSERT_NE(colours, nullptr);
    const std::vector<QColor> expected = {QColor(79, 140, 255), QColor(63, 168, 92),  QColor(217, 132, 43),
                                          QColor(200, 69, 69),  QColor(138, 92, 200), QColor(112, 118, 130)};
    // Must match before the loop, which indexes the colour entries by position.
    ASSERT_EQ(colours->actions().size(), 6);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        colours->actions()[static_cast<qsizetype>(i)]->trigger();
        EXPECT_EQ(comment->color(), expected[i]);
        EXPECT_TRUE(panel.isDirty());
    }
    {
        const auto rename = orvane::test::answerInputDialog(QStringLiteral("Renamed"));
        action(*menu, "Rename…")->trigger();
        EXPECT_TRUE(rename.answered());
    }
    EXPECT_EQ(comment->text(), QStringLiteral("Renamed"));
    pickType("math.add", [&] { action(*menu, "Add Node Here…")->trigger(); });
    // The node lands where the menu was opened, not at the comment's corner.
    EXPECT_EQ(panel.node(1)->pos(), QPointF(150, 120));

    // After the comment is gone, its menu's entries do nothing.
    panel.removeComment(comment);
    // From here on the comment pointer must not be used. Renaming a comment that is gone must not
    // even ask for a text, which this guard watches for.
    const orvane::test::NoDialog quiet;
    colours->actions()[0]->trigger();
    action(*menu, "Rename…")->trigger();
    action(*menu, "Delete Comment")->trigger();
    EXPECT_EQ(panel.commentCount(), 0u);

    // The deletion above had nothing left to delete, so a second, living comment shows that the
    // entry does work.
    panel.addComment(QRectF(0, 0, 300, 200), QStringLiteral("Again"));
    menu = menuAt(QPointF(150, 120));
    action(*menu, "Delete Comment")->trigger();
    EXPECT_EQ(panel.commentCount(), 0u);
}

} // namespace
} // namespace orvane::editor
