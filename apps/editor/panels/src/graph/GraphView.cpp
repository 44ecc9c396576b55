#include "graph/GraphView.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPen>

namespace orvane::editor {

namespace {

constexpr double kGraphGridStep = 32.0;
constexpr double kGraphMajorStep = 128.0;

} // namespace

GraphView::GraphView(QGraphicsScene* scene, GraphEditorPanel& panel) : QGraphicsView(scene), panel_(&panel)
{
    setRenderHint(QPainter::Antialiasing, true);
    setDragMode(QGraphicsView::RubberBandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setFocusPolicy(Qt::StrongFocus);
}

GraphView::~GraphView() = default;

void GraphView::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, QColor(0x12, 0x13, 0x16));
    const QPen minor(QColor(30, 32, 37), 1.0);
    const QPen major(QColor(38, 41, 48), 1.0);
    // Zoomed far out, lines are thinned by fours so the count stays bounded; a
    // coarser step still falls on every major line.
    double step = kGraphGridStep;
    while (std::max(rect.width(), rect.height()) / step > 1024.0 && step < 1e300) {
        step *= 4.0;
    }
    auto penFor = [&](double c) -> const QPen& { return std::fmod(std::abs(c), kGraphMajorStep) < 0.5 ? major : minor; };
    const double left = std::floor(rect.left() / step) * step;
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
