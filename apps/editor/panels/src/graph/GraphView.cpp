/*
 * Turns keys, wheel, mouse, menu requests and drops on the canvas into calls on the graph panel,
 * and paints the grid behind the nodes. Positions are mapped to scene coordinates before the panel
 * gets them. A key first passes through event, which claims it from application shortcuts, and
 * then reaches keyPressEvent and runKey. A focused literal editor takes precedence on that path,
 * so typing in it does not edit the graph. Panning is handled here alone, through a flag and the
 * last pointer position.
 */
#include "graph/GraphView.h"

#include <algorithm>
#include <cmath>

#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QWheelEvent>

#include <orvane/appcommon/Theme.h>
#include <orvane/panels/GraphEditorPanel.h>

#include "graph/GraphLinkItem.h"

namespace orvane::editor {

namespace {

constexpr double kGraphGridStep = 32.0;
// Four minor steps, so every fourth line is a major one; the thinning by fours in drawBackground
// relies on this ratio.
constexpr double kGraphMajorStep = 128.0;

} // namespace

GraphView::GraphView(QGraphicsScene* scene, GraphEditorPanel& panel) : QGraphicsView(scene), panel_(&panel)
{
    setRenderHint(QPainter::Antialiasing, true);
    setDragMode(QGraphicsView::RubberBandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Takes focus by click as well as by Tab; without focus the view would get no key presses.
    setFocusPolicy(Qt::StrongFocus);
}

GraphView::~GraphView() = default;

bool GraphView::editorFocused() const
{
    // An embedded widget has focus through its proxy item. With no focus item the cast of null
    // gives null, so the answer is false.
    return dynamic_cast<QGraphicsProxyWidget*>(scene()->focusItem()) != nullptr;
}

// The key table; false for keys it leaves to the default handling. Ctrl with a key
// not listed among the Ctrl rows falls through to the plain rows.
bool GraphView::runKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const int key = event->key();
    if (ctrl) {
        switch (key) {
        case Qt::Key_A:
            panel_->selectAll();
            return true;
        case Qt::Key_C:
            panel_->copySelection();
            return true;
        case Qt::Key_D:
            panel_->duplicateSelection();
            return true;
        case Qt::Key_V: {
            // A key event carries no pointer position, so the cursor is asked. Outside the
            // viewport the panel gets no position and has to choose one itself.
            const QPoint mouse = viewport()->mapFromGlobal(QCursor::pos());
            if (viewport()->rect().contains(mouse)) {
                panel_->paste(mapToScene(mouse));
            } else {
                panel_->paste(std::nullopt);
            }
            return true;
        }
        case Qt::Key_X:
            panel_->cutSelection();
            return true;
        case Qt::Key_Y:
            panel_->redo();
            return true;
        case Qt::Key_Z:
            if (mods.testFlag(Qt::ShiftModifier)) {
                panel_->redo();
            } else {
                panel_->undo();
            }
            return true;
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        panel_->removeSelection();
        return true;
    case Qt::Key_Space:
        panel_->showNodePicker(mapToScene(viewport()->mapFromGlobal(QCursor::pos())));
        return true;
    case Qt::Key_C:
        if (!ctrl) {
            panel_->commentSelection();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool GraphView::event(QEvent* event)
{
    // Accepting the override makes Qt deliver the key as an ordinary press instead of firing a
    // matching shortcut, such as a window-wide Ctrl+C. While an editor has focus the override goes
    // the default way.
    if (event->type() == QEvent::ShortcutOverride && !editorFocused()) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const bool ctrl = keyEvent->modifiers().testFlag(Qt::ControlModifier);
        const int key = keyEvent->key();
        const bool ours =
            ctrl ? (key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_D || key == Qt::Key_V || key == Qt::Key_X ||
                    key == Qt::Key_Y || key == Qt::Key_Z)
                 : (key == Qt::Key_C || key == Qt::Key_Space || key == Qt::Key_Delete || key == Qt::Key_Backspace);
        if (ours) {
            event->accept();
            return true;
        }
    }
    return QGraphicsView::event(event);
}

void GraphView::keyPressEvent(QKeyEvent* event)
{
    // The focus test must come first: Backspace in a literal editor would otherwise remove the
    // selected nodes.
    if (editorFocused() || !runKey(event)) {
        QGraphicsView::keyPressEvent(event);
    }
}

void GraphView::wheelEvent(QWheelEvent* event)
{
    const bool zoomIn = event->angleDelta().y() > 0;
    const double scale = transform().m11();
    event->accept();
    // Each direction checks only its own limit, so a view at one end can still zoom back.
    if ((zoomIn && scale > kMaxZoom) || (!zoomIn && scale < kMinZoom)) {
        return;
    }
    const double factor = zoomIn ? kZoomStep : 1.0 / kZoomStep;
    // The point under the wheel stays put; the anchor is kept by hand because Qt's
    // follows the last mouse move, which a wheel over a child widget never reported.
    const QPoint at = event->position().toPoint();
    const QPointF before = mapToScene(at);
    // With the anchor active, scale() would move the view itself and the correction below would
    // come on top of that.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    this->scale(factor, factor);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    // If the point under pixel (100, 50) lands on (110, 55) after scaling, the drift is (10, 5),
    // and scrolling by that much brings it back under the wheel.
    const QPoint drift = mapFromScene(before) - at;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + drift.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + drift.y());
}

void GraphView::mousePressEvent(QMouseEvent* event)
{
    // Caught before the base class sees the press, so an Alt drag starts neither a rubber band nor
    // a move of a node.
    const bool altLeft = event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::AltModifier);
    if (event->button() == Qt::MiddleButton || altLeft) {
        panning_ = true;
        panLast_ = event->position().toPoint();
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void GraphView::mouseMoveEvent(QMouseEvent* event)
{
    if (panning_) {
        const QPoint position = event->position().toPoint();
        const QPoint delta = position - panLast_;
        panLast_ = position;
        // Subtracted so the canvas follows the hand: a pointer moving 10 pixels right lowers the
        // scroll value by 10.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
        event->accept();
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void GraphView::mouseReleaseEvent(QMouseEvent* event)
{
    // The release of whichever button ends the pan.
    if (panning_) {
        panning_ = false;
        viewport()->unsetCursor();
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void GraphView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPointF scenePos = mapToScene(event->position().toPoint());
    // Items come topmost first, and the search stops at the first that is not a link, so a link
    // covered by a node is not split through it.
    for (QGraphicsItem* item : items(event->position().toPoint())) {
        auto* linkItem = dynamic_cast<GraphLinkItem*>(item);
        if (linkItem == nullptr) {
            break;
        }
        const auto& links = panel_->links();
        const auto record = std::find_if(links.begin(), links.end(),
                                         [linkItem](const GraphEditorPanel::Link& l) { return l.item == linkItem; });
        if (record != links.end()) {
            // Copies: inserting the reroute replaces the record.
            const GraphEditorPanel::Link link = *record;
            panel_->insertReroute(link.from, link.fromPin, link.to, link.toPin, scenePos);
            event->accept();
            return;
        }
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void GraphView::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click on an embedded editor goes to the base class, which passes it on to that
    // widget.
    if (dynamic_cast<QGraphicsProxyWidget*>(itemAt(event->pos())) != nullptr) {
        QGraphicsView::contextMenuEvent(event);
        return;
    }
    const QPointF scenePos = mapToScene(event->pos());
    // Null means there is no menu for this point, and the node picker opens instead. A returned
    // menu belongs to this method, which deletes it once exec() has returned.
    QMenu* menu = panel_->contextMenuAt(scenePos, this);
    if (menu == nullptr) {
        panel_->showNodePicker(scenePos);
    } else {
        menu->exec(event->globalPos());
        delete menu;
    }
    event->accept();
}

void GraphView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kVariableMime))) {
        event->acceptProposedAction();
        return;
    }
    QGraphicsView::dragEnterEvent(event);
}

void GraphView::dragMoveEvent(QDragMoveEvent* event)
{
    // Moves need accepting as well as the enter; the base class would offer them to the scene,
    // which can refuse the drop.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kVariableMime))) {
        event->acceptProposedAction();
        return;
    }
    QGraphicsView::dragMoveEvent(event);
}

void GraphView::dropEvent(QDropEvent* event)
{
    const QString format = QString::fromLatin1(kVariableMime);
    if (!event->mimeData()->hasFormat(format)) {
        QGraphicsView::dropEvent(event);
        return;
    }
    // The payload is the variable's name as UTF-8. The modifiers go along so the panel can tell
    // one kind of drop from another.
    const QString name = QString::fromUtf8(event->mimeData()->data(format));
    event->acceptProposedAction();
    panel_->dropVariable(name, mapToScene(event->position().toPoint()), event->modifiers());
}

void GraphView::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, app::theme::colour::kWindow);
    const QPen minor(app::theme::colour::kGraphGridMinor, 1.0);
    const QPen major(app::theme::colour::kGraphGridMajor, 1.0);
    // Zoomed far out, lines are thinned by fours so the count stays bounded; a
    // coarser step still falls on every major line.
    double step = kGraphGridStep;
    // A rectangle 40000 wide would need 1250 lines at step 32; one pass makes the step 128 and
    // leaves about 313. The upper bound on the step ends the loop even for an infinite size.
    while (std::max(rect.width(), rect.height()) / step > 1024.0 && step < 1e300) {
        step *= 4.0;
    }
    auto penFor = [&](double c) -> const QPen& {
        // Line positions are multiples of 32, so the remainder is 0, 32, 64 or 96, and the
        // tolerance only absorbs rounding. The absolute value lets lines left of or above the
        // origin follow the same pattern.
        return std::fmod(std::abs(c), kGraphMajorStep) < 0.5 ? major : minor;
    };
    // Snaps to the grid line at or before the edge, so the lines stay fixed in the scene whatever
    // part is repainted: a left edge of -50 starts at -64.
    const double left = std::floor(rect.left() / step) * step;
    // Each position is computed from the index, so rounding errors do not add up, and the cap on
    // the index ends the loop even where adding a step no longer changes a huge coordinate.
    for (int i = 0; left + i * step < rect.right() && i <= 2048; ++i) {
        const double x = left + i * step;
        painter->setPen(penFor(x));
        painter->drawLine(QPointF(x, rect.top()), QPointF(x, rect.bottom()));
    }
    const double top = std::floor(rect.top() / step) * step;
    for (int i = 0; top + i * step < rect.bottom() && i <= 2048; ++i) {
        const double y = top + i * step;
        painter->setPen(penFor(y));
        painter->drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
    }
}

} // namespace orvane::editor
