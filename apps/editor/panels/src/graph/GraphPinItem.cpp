/*
 * Paints a pin and runs the drag that begins on it. A press creates the dashed curve, moves redraw
 * it from the pin to the pointer, and the release deletes it and leaves the outcome to the panel.
 * The curve is a top-level scene item rather than a child of the pin, so its path is in scene
 * coordinates.
 */
#include "graph/GraphPinItem.h"

#include <QCursor>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>

#include <orvane/panels/GraphEditorPanel.h>

#include "graph/GraphColors.h"
#include "graph/GraphLinkItem.h"

namespace orvane::editor {

QString pinLabel(const visual::PinDef& def)
{
    const std::string_view text = def.label.empty() ? def.name : def.label;
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

GraphPinItem::GraphPinItem(GraphEditorPanel& panel, int node, const visual::PinDef& def, bool output,
                           QGraphicsItem* parent)
    : QGraphicsItem(parent),
      panel_(&panel),
      node_(node),
      def_(&def),
      output_(output)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::CrossCursor);
    const std::string_view type = visual::pinTypeName(def.type);
    setToolTip(QStringLiteral("%1 (%2)").arg(pinLabel(def),
                                             QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()))));
}

QRectF GraphPinItem::boundingRect() const
{
    // The default shape is this rectangle, so the pin can be pressed a little outside its circle
    // of radius 5.
    return {-8.0, -8.0, 16.0, 16.0};
}

void GraphPinItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QColor color = pinColor(def_->type);
    painter->setPen(QPen(color, 1.5));
    painter->setBrush(connected_ ? color : graphcolor::kUnconnectedPin);
    if (def_->type == visual::PinType::exec) {
        const QPointF triangle[] = {{-5.0, -6.0}, {6.0, 0.0}, {-5.0, 6.0}};
        painter->drawPolygon(triangle, 3);
    } else {
        painter->drawEllipse(QPointF(0.0, 0.0), 5.0, 5.0);
    }
}

void GraphPinItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Drops a curve left by a press whose release never came; deleting null does nothing, and a
    // deleted item leaves its scene by itself.
    delete dragLine_;
    dragLine_ = new QGraphicsPathItem;
    QPen pen(pinColor(def_->type), 2.0);
    pen.setStyle(Qt::DashLine);
    dragLine_->setPen(pen);
    dragLine_->setZValue(10.0);
    if (scene() != nullptr) {
        scene()->addItem(dragLine_);
    }
    updateDrag(event->scenePos());
    // Accepting the press makes this pin the mouse grabber, which brings it the moves and the
    // release.
    event->accept();
}

void GraphPinItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    updateDrag(event->scenePos());
}

void GraphPinItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // The curve goes before the panel is called, since the pin may not exist after that call.
    delete dragLine_;
    dragLine_ = nullptr;
    // The panel may rebuild this very pin's node; nothing of it is touched afterwards.
    panel_->pinDragFinished(this, event->scenePos());
}

void GraphPinItem::updateDrag(QPointF scenePos)
{
    if (dragLine_ != nullptr) {
        dragLine_->setPath(linkCurve(this->scenePos(), scenePos, output_ ? 1.0 : -1.0));
    }
}

} // namespace orvane::editor
