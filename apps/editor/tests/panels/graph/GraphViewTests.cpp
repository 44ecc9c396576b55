// The graph canvas: zoom limits, panning, the key table and its shortcut override,
// double-clicks on links, variable drops and framing.

#include <optional>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GraphPanelFixture.h"
#include "graph/GraphLinkItem.h"
#include "graph/GraphNodeItem.h"
#include "graph/GraphView.h"

namespace orvane::editor {
namespace {

// Sends mouse, wheel, key and drop events to the canvas and reads the outcome from the view's
// transform, its scroll bars and the panel's graph. SetUp opens an empty graph and waits until the
// window is exposed, so that focus and events work as in a real window. Event positions are
// viewport pixels while nodes and links lie in scene units, so the tests convert between the two,
// often after resetTransform has set the zoom to 1. Where a drop may open a menu, the object that
// answers it has to exist before the event is sent.
class GraphViewInput : public graphtest::GraphPanelTest {
protected:
    void SetUp() override
    {
        openText("{}");
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    GraphView& view() { return *panel.view(); }

    void wheel(int delta, QPoint at)
    {
        // One notch of a common mouse wheel is a delta of 120, given here as the angle delta; the
        // pixel delta stays empty. The position is in viewport pixels and is the point the zoom
        // keeps in place.
        QWheelEvent event(at, view().viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view().viewport(), &event);
    }

    void dropVariable(const QString& name, Qt::KeyboardModifiers modifiers, QPoint at)
    {
        QMimeData data;
        data.setData(QString::fromLatin1(GraphView::kVariableMime), name.toUtf8());
        // The enter event must be accepted before the drop, as in a real drag. Both events point
        // to the same data on the stack, which outlives them because sendEvent returns after
        // delivery.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(view().viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(view().viewport(), &drop);
    }

    // The id must belong to an existing node, since the pointer is used without a check.
    std::string typeOf(int id) { return std::string(panel.node(id)->def().id); }
};

TEST_F(GraphViewInput, WheelZoomStaysWithinItsLimits)
{
    const QPoint centre = view().viewport()->rect().center();
    view().resetTransform();
    // A notch multiplies the zoom by 1.15, and the limit is tested before the step, not applied to
    // its result. From 2.4 the step is taken in full to 2.76; from there, and from 2.6 below,
    // zooming in does nothing while zooming out still works.
    view().scale(2.4, 2.4);
    wheel(120, centre);
    EXPECT_NEAR(view().transform().m11(), 2.76, 1e-9);
    wheel(120, centre);
    EXPECT_NEAR(view().transform().m11(), 2.76, 1e-9);

    view().resetTransform();
    view().scale(2.6, 2.6);
    wheel(120, centre);
    EXPECT_NEAR(view().transform().m11(), 2.6, 1e-9);
    wheel(-120, centre);
    EXPECT_NEAR(view().transform().m11(), 2.6 / 1.15, 1e-9);

    // From about 2.26 some 18 notches are enough to get below 0.2, so the rest must be ignored.
    // The last step taken starts at 0.2 or more, which is why the zoom can end no lower than 0.2 /
    // 1.15, about 0.174.
    for (int i = 0; i < 40; ++i) {
        wheel(-120, centre);
    }
    EXPECT_GE(view().transform().m11(), 0.2 / 1.15 - 1e-9);
    EXPECT_LT(view().transform().m11(), 0.2);

    // The point under the wheel stays under it.
    view().resetTransform();
    const QPoint at(100, 80);
    const QPointF before = view().mapToScene(at);
    wheel(120, at);
    // Scroll bars hold whole pixels, so the point may shift by a fraction of one.
    EXPECT_LE(QLineF(view().mapToScene(at), before).length(), 1.0);
}

TEST_F(GraphViewInput, WheelOverAnEmbeddedSpinBoxZoomsAndKeepsTheValue)
{
    const int add = panel.addNode("math.add", {});
    view().resetTransform();
    view().centerOn(panel.node(add));
    QGraphicsProxyWidget* proxy = panel.node(add)->editors()[0];
    auto* spin = qobject_cast<QDoubleSpinBox*>(proxy->widget());
    ASSERT_NE(spin, nullptr);
    const double value = spin->value();
    const QPoint at = view().mapFromScene(proxy->sceneBoundingRect().center());
    // Makes sure that the wheel really lands on the spin box and not on the node's body. A spin
    // box that received the event would change its value instead of letting the view zoom.
    ASSERT_EQ(view().itemAt(at), proxy);
    wheel(120, at);
    EXPECT_NEAR(view().transform().m11(), 1.15, 1e-9);
    EXPECT_EQ(spin->value(), value);
}

TEST_F(GraphViewInput, MiddleAndAltLeftDragsPanByTheMouseDelta)
{
    view().resetTransform();
    view().centerOn(0, 0);
    QScrollBar* h = view().horizontalScrollBar();
    QScrollBar* v = view().verticalScrollBar();
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Case& c : {Case{Qt::MiddleButton, Qt::NoModifier}, Case{Qt::LeftButton, Qt::AltModifier}}) {
        const int h0 = h->value();
        const int v0 = v->value();
        QTest::mousePress(view().viewport(), c.button, c.modifiers, QPoint(200, 200));
        // Built by hand because QTest::mouseMove takes no held button or modifiers. A move names
        // no button of its own and lists the held one among the pressed buttons.
        QMouseEvent move(QEvent::MouseMove, QPointF(230, 190), view().viewport()->mapToGlobal(QPointF(230, 190)),
                         Qt::NoButton, c.button, c.modifiers);
        QApplication::sendEvent(view().viewport(), &move);
        QTest::mouseRelease(view().viewport(), c.button, c.modifiers, QPoint(230, 190));
        // The mouse went 30 right and 10 up, and the canvas follows it. Scroll values run the
        // other way: the horizontal one falls by 30 and the vertical one rises by 10.
        EXPECT_EQ(h->value(), h0 - 30);
        EXPECT_EQ(v->value(), v0 + 10);
        EXPECT_TRUE(panel.scene()->selectedItems().isEmpty()); // no rubber band
    }
}

TEST_F(GraphViewInput, KeysRunCommandsUnlessAnEmbeddedEditorHasTheFocus)
{
    const int log = panel.addNode("debug.log", {});
    panel.commitUndo();
    view().setFocus();
    panel.selectNodes({log});
    QTest::keyClick(view().viewport(), Qt::Key_C);
    EXPECT_EQ(panel.commentCount(), 1u);
    // The new comment has not been committed, so this also relies on undo recording a pending edit
    // before it steps back.
    QTest::keyClick(view().viewport(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(panel.commentCount(), 0u);
    QTest::keyClick(view().viewport(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(panel.commentCount(), 1u);
    QTest::keyClick(view().viewport(), Qt::Key_A, Qt::ControlModifier);
    // The selection holds the node and the comment.
    EXPECT_EQ(panel.scene()->selectedItems().size(), 2);
    QTest::keyClick(view().viewport(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(panel.nodeCount(), 0u);
    panel.undo();
    ASSERT_EQ(panel.nodeCount(), 1u);

    // With the message field focused, keys edit its text and never the graph.
    GraphNodeItem* node = panel.node(log);
    QGraphicsProxyWidget* proxy = node->editors()[1];
    auto* message = qobject_cast<QLineEdit*>(proxy->widget());
    ASSERT_NE(message, nullptr);
    panel.scene()->setFocusItem(proxy);
    message->setFocus();
    // setText clears the line edit's own undo history, so the Ctrl+Z further down can take back
    // nothing but the keys sent after it.
    message->setText(QStringLiteral("ab"));
    message->setCursorPosition(2);
    const std::size_t comments = panel.commentCount();
    const orvane::test::NoDialog quiet; // Space would otherwise open the node picker
    QTest::keyClick(view().viewport(), Qt::Key_C);
    QTest::keyClick(view().viewport(), Qt::Key_Space);
    QTest::keyClick(view().viewport(), Qt::Key_Backspace);
    QTest::keyClick(view().viewport(), Qt::Key_Delete);
    EXPECT_EQ(message->text(), QStringLiteral("abc")); // c, space, then backspace; delete at the end
    QTest::keyClick(view().viewport(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(message->text(), QStringLiteral("abc ")); // the field's own undo
    EXPECT_EQ(panel.nodeCount(), 1u);
    EXPECT_EQ(panel.commentCount(), comments);
}

TEST_F(GraphViewInput, WindowShortcutsDoNotTakeTheViewsKeys)
{
    int fired = 0;
    // Declared after the counter, so it is destroyed first and its slot never refers to a counter
    // that is gone.
    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), &panel);
    shortcut.setContext(Qt::WindowShortcut);
    QObject::connect(&shortcut, &QShortcut::activated, [&fired] { ++fired; });
    panel.addNode("math.add", {});
    panel.commitUndo();
    view().setFocus();
    ASSERT_TRUE(view().hasFocus());
    // Qt offers a key to the focused widget as a shortcut override before it looks for shortcuts.
    // The view has to accept that offer, or the window's shortcut would take Ctrl+Z and the node
    // would stay.
    QTest::keyClick(&view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(panel.nodeCount(), 0u); // the view undid instead
}

TEST_F(GraphViewInput, DoubleClickOnALinkInsertsARerouteAndElsewhereNothing)
{
    const int a = panel.addNode("math.add", QPointF(0, 0));
    const int b = panel.addNode("math.add", QPointF(400, 0));
    ASSERT_TRUE(panel.connectPins(a, "result", b, "a"));
    view().resetTransform();
    view().centerOn(panel.links()[0].item);
    // Copied before the double-click, because the insertion replaces this link by two and its item
    // cannot be relied on afterwards.
    const QPointF mid = panel.links()[0].item->path().pointAtPercent(0.5);

    QTest::mouseDClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, view().mapFromScene(QPointF(200, 400)));
    EXPECT_EQ(panel.nodeCount(), 2u);

    QTest::mouseDClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, view().mapFromScene(mid));
    ASSERT_EQ(panel.nodeCount(), 3u);
    ASSERT_EQ(panel.linkCount(), 2u);
    // The first link now runs from the first node to the reroute, so its end gives the id of the
    // new node.
    const int reroute = panel.links()[0].to;
    EXPECT_EQ(typeOf(reroute), "data.reroute");
    EXPECT_LE(QLineF(panel.node(reroute)->sceneBoundingRect().center(), mid).length(), 2.0);
}

TEST_F(GraphViewInput, DroppedVariablesBecomeGetOrSetNodes)
{
    panel.addVariable(QStringLiteral("speed"), QStringLiteral("number"));
    struct Case {
        Qt::KeyboardModifiers modifiers;
        const char* menuEntry; // null: no menu; empty: the menu is closed
        const char* type;      // null: nothing made
    };
    // Ctrl makes a get node and Alt a set node, both without asking; with both held, Ctrl wins.
    // Without either key a menu asks, and closing it makes nothing.
    const Case cases[] = {
        {Qt::ControlModifier, nullptr, "var.get"},
        {Qt::AltModifier, nullptr, "var.set"},
        {Qt::ControlModifier | Qt::AltModifier, nullptr, "var.get"},
        {Qt::NoModifier, "Set speed", "var.set"},
        {Qt::NoModifier, "Get speed", "var.get"},
        {Qt::NoModifier, "", nullptr},
    };
    const QPoint at(150, 120);
    int lastId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menuEntry == nullptr ? "no menu" : c.menuEntry);
        const std::size_t before = panel.nodeCount();
        {
            // Both guards are optional so that each case sets up just the one it needs, before the
            // drop. The inner block ends them before the next case sets up its own.
            std::optional<orvane::test::NoDialog> quiet;
            std::optional<orvane::test::DialogAnswer> menu;
            if (c.menuEntry == nullptr) {
                quiet.emplace();
            } else if (*c.menuEntry == '\0') {
                menu.emplace(orvane::test::dismissPopup());
            } else {
                menu.emplace(orvane::test::pickMenuEntry(QString::fromUtf8(c.menuEntry)));
            }
            dropVariable(QStringLiteral("speed"), c.modifiers, at);
            EXPECT_TRUE(!menu || menu->answered());
        }
        if (c.type == nullptr) {
            EXPECT_EQ(panel.nodeCount(), before);
            continue;
        }
        ASSERT_EQ(panel.nodeCount(), before + 1);
        // Counts just the cases that make a node, so a cancelled menu must not use up an id for
        // this to hold.
        const int id = ++lastId; // ids are handed out in order
        ASSERT_NE(panel.node(id), nullptr);
        EXPECT_EQ(typeOf(id), c.type);
        EXPECT_EQ(panel.node(id)->pos(), view().mapToScene(at));
    }

    // Other data is left alone.
    QMimeData text;
    text.setText(QStringLiteral("speed"));
    const std::size_t before = panel.nodeCount();
    // Ctrl is held because a variable dropped that way would make a node at once, so the type of
    // the data alone must be what stops it.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &text, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(view().viewport(), &drop);
    EXPECT_EQ(panel.nodeCount(), before);
}

TEST_F(GraphViewInput, FitGraphShowsOneNodeAtFullSizeInTheMiddle)
{
    const int id = panel.addNode("math.add", QPointF(1000, 1000));
    // Starts far out so that the fit has to change the zoom. A single node would leave room for
    // more than full size, but the fit stops at exactly 1.0.
    view().scale(0.3, 0.3);
    panel.fitGraph();
    EXPECT_EQ(view().transform().m11(), 1.0);
    const QPointF middle = view().mapToScene(view().viewport()->rect().center());
    EXPECT_LE(QLineF(middle, panel.node(id)->sceneBoundingRect().center()).length(), 6.0);
}

} // namespace
} // namespace orvane::editor
