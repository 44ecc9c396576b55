#include "graph/GraphNodeTitle.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsView>
#include <QPainter>
#include <QPen>
#include <QWidget>

#include "graph/GraphColors.h"
#include "graph/GraphNodeItem.h"

namespace orvane::editor {

namespace {

constexpr double kPadding = 3.0;        // above and below the text, in pixels
constexpr double kLeftOfText = 10.0;    // in scene units, as in the node's header
constexpr double kLeastLeftOfText = 4.0; // in pixels, however small the node
constexpr double kCorner = 6.0;         // the header's corner radius, in scene units

} // namespace

GraphNodeTitle::GraphNodeTitle(QString text, QColor colour, double width, QGraphicsItem* node)
    : QGraphicsItem(node),
      text_(std::move(text)),
      colour_(colour),
      width_(width),
      font_(QApplication::font())
{
    font_.setBold(true);
    plateHeight_ = QFontMetricsF(font_).height() + 2.0 * kPadding;
    setFlag(ItemIgnoresTransformations);
    setPos(0.0, GraphNodeItem::kRow);
}

std::optional<double> GraphNodeTitle::canvasZoom(const QWidget* viewport)
{
    const auto* view = viewport != nullptr ? qobject_cast<const QGraphicsView*>(viewport->parentWidget()) : nullptr;
    if (view == nullptr) {
        return std::nullopt;
    }
    return view->transform().m11();
}

// In pixels from the header's bottom left corner. Below 100 % the plate is narrower
// than the node, and as tall as the header at 100 % or as the text needs.
QRectF GraphNodeTitle::boundingRect() const
{
    const double height = std::max(GraphNodeItem::kRow, plateHeight_) + 1.0;
    return {-1.0, -height, width_ + 2.0, height + 1.0};
}

QPainterPath GraphNodeTitle::shape() const
{
    return {};
}

void GraphNodeTitle::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget)
{
    const std::optional<double> zoom = canvasZoom(widget);
    if (!platesTitle(zoom)) {
        return;
    }
    const double height = std::max(GraphNodeItem::kRow * *zoom, plateHeight_);
    const QRectF plate(0.0, -height, width_ * *zoom, height);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const bool selected = parentItem() != nullptr && parentItem()->isSelected();
    painter->setPen(selected ? QPen(graphcolor::kSelection, 2.0) : QPen(Qt::NoPen));
    painter->setBrush(colour_);
    const double corner = kCorner * *zoom;
    painter->drawRoundedRect(plate, corner, corner);

    const double left = std::max(kLeftOfText * *zoom, kLeastLeftOfText);
    const QRectF room = plate.adjusted(left, 0.0, -left, 0.0);
    painter->setFont(font_);
    painter->setPen(graphcolor::kTitle);
    painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(font_).elidedText(text_, Qt::ElideRight, room.width()));
}

} // namespace orvane::editor
