/*
 * Draws a link as a curve that route() rebuilds from the scene positions of its two attached pins,
 * while glow and selection change only how paint() strokes it.
 */
#include "graph/GraphLinkItem.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>

#include "graph/GraphColors.h"
#include "graph/GraphPinItem.h"

namespace orvane::editor {

QPainterPath linkCurve(QPointF from, QPointF to, double direction)
{
    // The control points lie half the horizontal distance from the ends, but at least 40 units:
    // ends 200 apart give 100, ends 30 apart give 40.
    const double d = direction * std::max(std::abs(to.x() - from.x()) / 2.0, 40.0);
    QPainterPath path(from);
    path.cubicTo(QPointF(from.x() + d, from.y()), QPointF(to.x() - d, to.y()), to);
    return path;
}

GraphLinkItem::GraphLinkItem(visual::PinType type) : color_(pinColor(type))
{
    setFlag(ItemIsSelectable, true);
    // Below the default depth of 0, so links pass behind the nodes.
    setZValue(-1.0);
    setPen(QPen(color_, type == visual::PinType::exec ? 3.0 : 2.0));
}

void GraphLinkItem::setEnds(QPointF from, QPointF to)
{
    setPath(linkCurve(from, to));
}

void GraphLinkItem::setGlow(float glow)
{
    if (std::abs(glow - glow_) >= 0.01f) {
        glow_ = glow;
        update();
    }
}

void GraphLinkItem::attach(GraphPinItem* out, GraphPinItem* in)
{
    out_ = out;
    in_ = in;
}

void GraphLinkItem::route()
{
    if (out_ != nullptr && in_ != nullptr) {
        setEnds(out_->scenePos(), in_->scenePos());
    }
}

QPainterPath GraphLinkItem::shape() const
{
    QPainterPathStroker stroker;
    stroker.setWidth(10.0);
    return stroker.createStroke(path());
}

void GraphLinkItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    QPen line = pen();
    if (glow_ > 0.0f) {
        // The halo is drawn first and 5 units wider, so it shows on both sides of the line.
        QColor halo = graphcolor::kGlow;
        halo.setAlphaF(glow_ * 0.55f);
        QPen haloPen(halo, line.widthF() + 5.0);
        haloPen.setCapStyle(Qt::RoundCap);
        painter->setPen(haloPen);
        painter->drawPath(path());
        const double fade = 1.0 - glow_;
        line.setColor(app::theme::colour::mixed(graphcolor::kLiveLine, Qt::white, fade));
    }
    // Checked after the glow, so a selected link keeps its selection colour while it is live.
    if (isSelected()) {
        line.setColor(graphcolor::kSelection);
    }
    painter->setPen(line);
    painter->drawPath(path());
}

} // namespace orvane::editor
