// Copy, cut, paste and duplicate: what goes on the clipboard, where pastes land, and
// that any text on the clipboard pastes safely.

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGraphicsScene>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GraphPanelFixture.h"
#include "graph/GraphCommentItem.h"
#include "graph/GraphNodeItem.h"
#include "graph/GraphView.h"

namespace orvane::editor {
namespace {

using nlohmann::json;

// Runs copy, cut-off links, paste and duplicate on a graph panel through the real system
// clipboard. A test fills the clipboard with copySelection() or with raw text, pastes at a point
// or with std::nullopt for a cascade, and reads back ids, positions, links and comments. The
// clipboard is shared by the whole process, so each test puts its own content there before it
// pastes. The panel's paste count, set back by a copy, decides how far a cascading paste is moved.
class GraphClipboard : public graphtest::GraphPanelTest {
protected:
    // An empty object opens as a graph without nodes, so the first node added or pasted in a test
    // gets id 1.
    void SetUp() override { openText("{}"); }

    static QClipboard& clipboard() { return *QGuiApplication::clipboard(); }

    // Replaces the whole clipboard content, including the graph format of an earlier copy, so
    // paste() has nothing but plain text to go by.
    static void putText(const QString& text) { clipboard().setText(text, QClipboard::Clipboard); }

    // Keeps the order of ids. Each id must belong to a node in the panel, as the result of node()
    // is used unchecked.
    std::vector<QPointF> positionsOf(const std::vector<int>& ids)
    {
        std::vector<QPointF> out;
        for (int id : ids) {
            out.push_back(panel.node(id)->pos());
        }
        return out;
    }
};

TEST_F(GraphClipboard, CopyHoldsTheSelectionAndItsInnerLinksAndPasteRenumbers)
{
    // The four nodes get ids 1 to 4 in the order of these calls; the numbers expected after the
    // paste rest on that.
    const int a = panel.addNode("math.add", QPointF(0, 0));
    const int b = panel.addNode("math.add", QPointF(300, 0));
    const int c = panel.addNode("math.add", QPointF(0, 200));
    const int outside = panel.addNode("math.add", QPointF(600, 0));
    ASSERT_TRUE(panel.connectPins(a, "result", b, "a"));
    ASSERT_TRUE(panel.connectPins(c, "result", outside, "a"));
    panel.selectNodes({a, b, c});
    panel.copySelection();

    const QMimeData* data = clipboard().mimeData(QClipboard::Clipboard);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("application/x-orvane-graph")));
    const QByteArray bytes = data->data(QStringLiteral("application/x-orvane-graph"));
    EXPECT_EQ(data->text().toUtf8(), bytes);
    EXPECT_FALSE(bytes.contains('\n'));
    const json doc = json::parse(bytes.toStdString());
    // paste() depends on this member: the malformed texts further down include a valid node list
    // without it, and that pastes nothing.
    EXPECT_EQ(doc["orvaneGraph"], 1);
    EXPECT_EQ(doc["nodes"].size(), 3u);
    ASSERT_EQ(doc["links"].size(), 1u); // not the one to the unselected node
    EXPECT_EQ(doc["links"][0], (json{{"from", a}, {"fromPin", "result"}, {"to", b}, {"toPin", "a"}}));

    ASSERT_TRUE(panel.paste(std::nullopt));
    EXPECT_EQ(panel.nodeCount(), 7u);
    // The copies of 1, 2 and 3 take the next free ids and become the selection. The copied link
    // from 1 to 2 follows them and runs from 5 to 6.
    EXPECT_EQ(panel.selectedNodes(), (std::vector<int>{5, 6, 7}));
    ASSERT_EQ(panel.linkCount(), 3u);
    EXPECT_EQ(panel.links().back().from, 5);
    EXPECT_EQ(panel.links().back().to, 6);
}

TEST_F(GraphClipboard, PastesLandAtThePointOrCascade)
{
    const int a = panel.addNode("math.add", QPointF(100, 300));
    const int b = panel.addNode("math.add", QPointF(250, 120));
    panel.addComment(QRectF(180, 500, 300, 200), QStringLiteral("Note"));
    panel.selectNodes({a, b});
    // Adds the comment to the selection made by selectNodes(), so both nodes and the comment are
    // copied.
    panel.comments()[0]->setSelected(true);
    panel.copySelection();

    // The corner of the smallest x and the smallest y goes to the point.
    ASSERT_TRUE(panel.paste(QPointF(1000, 1000)));
    // The corner is (100, 120), x from a and y from b, so everything moves by (900, 880): a to
    // (1000, 1180), b to (1150, 1000) and the comment from (180, 500) to (1080, 1380).
    EXPECT_EQ(positionsOf(panel.selectedNodes()), (std::vector<QPointF>{{1000, 1180}, {1150, 1000}}));
    EXPECT_EQ(panel.comments().back()->pos(), QPointF(1080, 1380));

    // A paste without a point moves the copied positions by 40 times its number since the copy, on
    // both axes: 80 for the second and 120 for the third.
    for (int step : {80, 120}) { // the paste at a point counted as the first
        ASSERT_TRUE(panel.paste(std::nullopt));
        EXPECT_EQ(positionsOf(panel.selectedNodes()),
                  (std::vector<QPointF>{{100.0 + step, 300.0 + step}, {250.0 + step, 120.0 + step}}));
    }
    EXPECT_EQ(panel.pasteCount(), 3);
    panel.selectNodes({a});
    panel.copySelection();
    // A new copy starts the cascade again, so the next paste lands 40 from a, at (140, 340).
    EXPECT_EQ(panel.pasteCount(), 0);
    ASSERT_TRUE(panel.paste(std::nullopt));
    EXPECT_EQ(positionsOf(panel.selectedNodes()), (std::vector<QPointF>{{140, 340}}));

    // Duplicates step from the current selection and leave the clipboard alone.
    const QByteArray before = clipboard().text().toUtf8();
    panel.duplicateSelection();
    EXPECT_EQ(positionsOf(panel.selectedNodes()), (std::vector<QPointF>{{180, 380}}));
    // The first duplicate became the selection, so this one starts at (180, 380) and not at the
    // pasted node.
    panel.duplicateSelection();
    EXPECT_EQ(positionsOf(panel.selectedNodes()), (std::vector<QPointF>{{220, 420}}));
    EXPECT_EQ(clipboard().text().toUtf8(), before);
}

TEST_F(GraphClipboard, PlainTextFromElsewherePastesAndVariablesKeepTheirNames)
{
    putText(QStringLiteral(R"({"orvaneGraph": 1, "nodes": [{"id": 9, "type": "var.get", "x": 5, "y": 6,
        "inputs": {"name": "missing"}}, {"id": 10, "type": "debug.log", "x": 300, "y": 6}],
        "links": [{"from": 9, "fromPin": "value", "to": 10, "toPin": "message"}]})"));
    ASSERT_TRUE(panel.paste(QPointF(0, 0)));
    ASSERT_EQ(panel.nodeCount(), 2u);
    // Ids 9 and 10 became 1 and 2 in the empty graph. The variable name is kept although the graph
    // has no variable called that.
    EXPECT_EQ(panel.node(1)->literals()["name"], "missing");
    EXPECT_EQ(panel.linkCount(), 1u);

    // The clipboard still holds the text that pasted a moment ago; the refusal comes from the
    // panel, in which no file was opened.
    GraphEditorPanel closed(QString(), nullptr);
    EXPECT_FALSE(closed.paste(std::nullopt));
    EXPECT_EQ(closed.nodeCount(), 0u);
}

TEST_F(GraphClipboard, MalformedClipboardTextsPasteNothing)
{
    const char* texts[] = {
        "",
        "not json",
        "[1, 2]",
        R"({"nodes": [{"id": 1, "type": "math.add"}]})",
        R"({"orvaneGraph": 1})",
        R"({"orvaneGraph": 1, "nodes": 5, "comments": "x"})",
        R"({"orvaneGraph": 1, "nodes": [1, null, [], "math.add"]})",
        R"({"orvaneGraph": 1, "nodes": [{"id": 1, "type": "no.such.node", "x": 1}]})",
        R"({"orvaneGraph": 1, "nodes": [{"id": 1, "type": 7}], "links": [{"from": 1, "to": 1}]})",
        "{\"orvaneGraph\": 1, \"nodes\": [{\"id\": 1, \"type\": \"math.add\", \"x\": 1e400}",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        putText(QString::fromUtf8(text));
        // The return value is not looked at. The texts all go into the same panel, so the graph
        // has to be still empty after each one.
        panel.paste(QPointF(10, 10));
        EXPECT_EQ(panel.nodeCount(), 0u);
        EXPECT_EQ(panel.linkCount(), 0u);
        EXPECT_EQ(panel.commentCount(), 0u);
    }

    // Wrong-typed members fall back; extreme positions stay finite.
    putText(QStringLiteral(R"({"orvaneGraph": 1, "nodes": [{"id": "a", "type": "math.add", "x": 1e300,
        "y": "far", "inputs": [1]}], "links": [{"from": "a", "to": {}}, 3],
        "comments": [{"x": -1e300, "w": -5, "h": "tall", "text": 4, "color": "nope"}, "c"]})"));
    ASSERT_TRUE(panel.paste(std::nullopt));
    ASSERT_EQ(panel.nodeCount(), 1u);
    // The second entry, a bare string, is dropped; the first is an object and stays, although each
    // of its members is unusable.
    ASSERT_EQ(panel.commentCount(), 1u);
    EXPECT_TRUE(std::isfinite(panel.node(1)->pos().x()));
    // The inputs member is an array where an object belongs, so it is passed over and the pin gets
    // its default.
    EXPECT_EQ(panel.node(1)->literals()["a"], 0.0);
    const GraphCommentItem* comment = panel.comments()[0];
    EXPECT_GE(comment->size().width(), GraphCommentItem::kMinWidth);
    EXPECT_EQ(comment->color(), QColor(0x4f, 0x8c, 0xff));
    EXPECT_EQ(comment->text(), QString());
}

// Clipboard text is anyone's: text nested deeper than a graph file may be is refused
// before it is parsed, with a status message, and nothing else happens; text just
// within the bound pastes, and the graph still saves.
TEST_F(GraphClipboard, TextNestedTooDeepIsRefusedWithAStatusMessage)
{
    // Wraps a 1 in the given number of arrays. The root object, the nodes array, the node and its
    // inputs add four more levels, so nested(300) is 304 deep and nested(250) is 254.
    const auto nested = [](int levels) {
        const std::string inner = std::string(static_cast<std::size_t>(levels), '[') + "1" +
                                  std::string(static_cast<std::size_t>(levels), ']');
        return QString::fromStdString(R"({"orvaneGraph": 1, "nodes": [{"id": 1, "type": "math.add", "inputs": {"a": )" +
                                      inner + "}}]}");
    };
    QSignalSpy status(&panel, &GraphEditorPanel::statusMessage);
    putText(nested(300));
    EXPECT_FALSE(panel.paste(std::nullopt));
    EXPECT_EQ(panel.nodeCount(), 0u);
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0][0].toString().startsWith(QStringLiteral("Paste refused: ")));
    EXPECT_FALSE(panel.isDirty());

    putText(nested(250));
    ASSERT_TRUE(panel.paste(std::nullopt));
    EXPECT_EQ(panel.nodeCount(), 1u);
    // Sends the deep value round again: the text that copySelection() writes has to get through
    // the same depth check in paste().
    panel.selectAll();
    panel.copySelection();
    ASSERT_TRUE(panel.paste(std::nullopt));
    EXPECT_EQ(panel.nodeCount(), 2u);
    {
        const orvane::test::NoDialog quiet; // the saved file holds what was pasted, without a warning
        EXPECT_TRUE(panel.save());
    }
    // Still the single message of the refusal; the two pastes and the save added none.
    EXPECT_EQ(status.size(), 1);
}

TEST_F(GraphClipboard, CtrlVPastesAtTheMouseInsideTheViewAndCascadesOutside)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    GraphView& view = *panel.view();
    const int a = panel.addNode("math.add", QPointF(100, 100));
    panel.selectNodes({a});
    view.setFocus();
    QTest::keyClick(view.viewport(), Qt::Key_C, Qt::ControlModifier);

    const QPoint inside(120, 90);
    QCursor::setPos(view.viewport()->mapToGlobal(inside));
    // Some platforms do not let a program move the cursor. Reading it back shows whether it moved,
    // since the expected position below depends on it.
    if (view.viewport()->mapFromGlobal(QCursor::pos()) != inside) {
        GTEST_SKIP() << "the platform does not move the cursor";
    }
    QTest::keyClick(view.viewport(), Qt::Key_V, Qt::ControlModifier);
    // With a single node copied, its own position is the corner, so it lands exactly at the mouse.
    EXPECT_EQ(positionsOf(panel.selectedNodes()), (std::vector<QPointF>{view.mapToScene(inside)}));

    QCursor::setPos(view.viewport()->mapToGlobal(QPoint(-50, -50)));
    QTest::keyClick(view.viewport(), Qt::Key_V, Qt::ControlModifier);
    // The paste at the mouse counted as the first, so this second one moves the copied (100, 100)
    // by 80.
    EXPECT_EQ(positionsOf(panel.selectedNodes()), (std::vector<QPointF>{{180, 180}}));
}

} // namespace
} // namespace orvane::editor
