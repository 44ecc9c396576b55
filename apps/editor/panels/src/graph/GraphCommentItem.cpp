/*
 * The item's local origin is the frame's top-left corner and size_ gives its extent, so painting,
 * the grip test and resizing all work in item coordinates. A press either starts a resize or fills
 * carried_ and lastPos_. In the second case the base class moves the frame, and itemChange passes
 * each step on to the carried items. Release ends whichever is running, and edits reach the panel
 * through changed().
 */
#include "graph/GraphCommentItem.h"

#include <algorithm>

#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QInputDialog>
#include <QPainter>
#include <QPen>

#include <orvane/panels/GraphEditorPanel.h>

#include "graph/GraphColors.h"
#include "graph/GraphNodeItem.h"

namespace orvane::editor {

namespace {

constexpr double kCommentTitleBand = 28.0;
constexpr double kCommentGrip = 16.0;

QString commentText(const char* text)
{
    return QCoreApplication::translate("orvane::editor::GraphCommentItem", text);
}

} // namespace

GraphCommentItem::GraphCommentItem(GraphEditorPanel& panel, QSizeF size, QString text, QColor color)
    : panel_(&panel),
      size_(size),
      text_(std::move(text)),
      color_(color)
{
    // ItemSendsGeometryChanges is what makes Qt report position changes to itemChange; without it
    // the frame would move and leave its contents behind.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setZValue(-3.0);
    setAcceptHoverEvents(true);
}

void GraphCommentItem::setText(const QString& text)
{
    text_ = text;
    update();
    panel_->changed();
}

void GraphCommentItem::setColor(QColor color)
{
    color_ = color;
    update();
    panel_->changed();
}

void GraphCommentItem::rename()
{
    bool ok = false;
    const QString entered =
        QInputDialog::getText(panel_, commentText("Comment"), commentText("Text"), QLineEdit::Normal, text_, &ok);
    if (ok) {
        setText(entered);
    }
}

QRectF GraphCommentItem::boundingRect() const
{
    // The selection pen is 2 wide and half of it falls outside the frame, so the rectangle has to
    // be larger than size_ or moving would leave traces.
    return QRectF(QPointF(0.0, 0.0), size_).adjusted(-2.0, -2.0, 2.0, 2.0);
}

void GraphCommentItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    const double width = size_.width();
    const double height = size_.height();
    painter->setPen(isSelected() ? QPen(graphcolor::kSelection, 2.0) : QPen(color_.darker(110), 1.0));
    QColor fill = color_;
    fill.setAlpha(38);
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(0.0, 0.0, width, height), 8.0, 8.0);

    QColor band = color_;
    band.setAlpha(170);
    painter->setPen(Qt::NoPen);
    painter->setBrush(band);
    painter->drawRoundedRect(QRectF(0.0, 0.0, width, kCommentTitleBand), 8.0, 8.0);

    QFont font = painter->font();
    font.setWeight(QFont::Bold);
    font.setPixelSize(14);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(QRectF(12.0, 0.0, width - 24.0, kCommentTitleBand), Qt::AlignLeft | Qt::AlignVCenter, text_);

    QColor grip(Qt::white);
    grip.setAlpha(90);
    painter->setPen(QPen(grip, 1.5));
    // The longest stroke, i = 3, starts 12 from the right edge, so all three lie within the
    // 16-unit grip.
    for (int i = 1; i <= 3; ++i) {
        painter->drawLine(QPointF(width - 4.0 * i, height - 2.0), QPointF(width - 2.0, height - 4.0 * i));
    }
}

bool GraphCommentItem::inGrip(QPointF p) const
{
    // For a 300 x 200 frame the grip is x > 284 and y > 184.
    return p.x() > size_.width() - kCommentGrip && p.y() > size_.height() - kCommentGrip;
}

void GraphCommentItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    setCursor(inGrip(event->pos()) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    QGraphicsItem::hoverMoveEvent(event);
}

void GraphCommentItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && inGrip(event->pos())) {
        resizing_ = true;
        event->accept();
        return;
    }
    carried_.clear();
    if (scene() != nullptr) {
        const QRectF frame = mapRectToScene(boundingRect());
        for (QGraphicsItem* item : scene()->items(frame, Qt::ContainsItemShape)) {
            // Child items follow their parent and selected ones are moved by Qt's own drag;
            // carrying either would move them twice.
            if (item == this || item->parentItem() != nullptr || item->isSelected()) {
                continue;
            }
            if (dynamic_cast<GraphNodeItem*>(item) != nullptr || dynamic_cast<GraphCommentItem*>(item) != nullptr) {
                carried_.push_back(item);
            }
        }
    }
    // Has to be set before the drag starts, because itemChange measures its first step from here.
    lastPos_ = pos();
    QGraphicsItem::mousePressEvent(event);
}

void GraphCommentItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (resizing_) {
        // Must precede the change of size_, since the scene still indexes the item by its old
        // bounding rectangle.
        prepareGeometryChange();
        size_ = QSizeF(std::max(event->pos().x(), kMinWidth), std::max(event->pos().y(), kMinHeight));
        update();
        return;
    }
    QGraphicsItem::mouseMoveEvent(event);
}

void GraphCommentItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (resizing_) {
        resizing_ = false;
        // A resize is reported once, on release, not at each mouse move.
        panel_->changed();
        return;
    }
    carried_.clear();
    QGraphicsItem::mouseReleaseEvent(event);
}

void GraphCommentItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->pos().y() <= kCommentTitleBand) {
        rename();
    }
}

QVariant GraphCommentItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionHasChanged) {
        // Each step is relative to the last one: a move from (10, 10) to (14, 10) shifts the
        // carried items by (4, 0). Outside a drag carried_ is normally empty, so setting the
        // position from code moves the frame alone.
        const QPointF delta = pos() - lastPos_;
        lastPos_ = pos();
        for (QGraphicsItem* item : carried_) {
            item->moveBy(delta.x(), delta.y());
        }
        panel_->changed();
    }
    return QGraphicsItem::itemChange(change, value);
}

} // namespace orvane::editor
