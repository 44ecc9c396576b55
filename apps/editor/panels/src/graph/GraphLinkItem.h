#pragma once

// The curve of one link from an output pin to an input pin, coloured by the output's
// type: it leaves the output to the right and enters the input from the left, bowing
// out at least 40 units. Clicks within 5 units hit it. While a running game passes
// through it, it glows.

#include <QGraphicsPathItem>

#include <orvane/panels/Export.h>

#include <orvane/script/Value.h>

namespace orvane::editor {

class GraphPinItem;

class ORVANE_PANELS_API GraphLinkItem : public QGraphicsPathItem {
public:
    explicit GraphLinkItem(visual::PinType type);

    // The curve from `from` to `to`.
    void setEnds(QPointF from, QPointF to);
    // Stores and repaints when the glow moves by 0.01 or more.
    void setGlow(float glow);
    float glow() const { return glow_; }
    QColor color() const { return color_; }

    // The pins it joins, when both exist; route() follows their scene positions.
    void attach(GraphPinItem* out, GraphPinItem* in);
    void route();

    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QColor color_;
    float glow_ = 0.0f;
    GraphPinItem* out_ = nullptr;
    GraphPinItem* in_ = nullptr;
};

// The cubic curve of a link (direction 1) or of a line dragged from an input (-1).
ORVANE_PANELS_API QPainterPath linkCurve(QPointF from, QPointF to, double direction = 1.0);

} // namespace orvane::editor
