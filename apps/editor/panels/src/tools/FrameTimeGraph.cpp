#include "FrameTimeGraph.h"

#include <algorithm>
#include <utility>

#include <QPainter>
#include <QPainterPath>

#include <orvane/appcommon/Theme.h>

namespace orvane::editor {

namespace {

constexpr int kGraphHeight = 70;

} // namespace

FrameTimeGraph::FrameTimeGraph(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(kGraphHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

FrameTimeGraph::~FrameTimeGraph() = default;

void FrameTimeGraph::push(double ms)
{
    samples_.push_back(ms);
    while (samples_.size() > kMaxSamples) {
        samples_.pop_front();
    }
    update();
}

double FrameTimeGraph::scale() const
{
    const double largest = samples_.empty() ? 0.0 : *std::max_element(samples_.begin(), samples_.end());
    return std::max(largest * 1.1, kMinScaleMs);
}

void FrameTimeGraph::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillRect(r, app::theme::colour::kSunken);
    painter.setPen(QPen(app::theme::colour::kBorder, 1.0));
    painter.drawRect(r);

    const double top = scale();
    const auto y = [&](double value) { return r.bottom() - r.height() * value / top; };

    for (const auto& [value, label] : {std::pair{16.67, QStringLiteral("60 fps")}, {33.33, QStringLiteral("30 fps")}}) {
        painter.setPen(QPen(app::theme::colour::kBorderStrong, 1.0, Qt::DashLine));
        painter.drawLine(QPointF(r.left(), y(value)), QPointF(r.right(), y(value)));
        painter.setPen(app::theme::colour::kTextFaint);
        painter.drawText(QPointF(r.left() + 4.0, y(value) - 2.0), label);
    }

    if (samples_.size() < 2) {
        return;
    }
    const double step = r.width() / static_cast<double>(kMaxSamples - 1);
    double x = r.right() - static_cast<double>(samples_.size() - 1) * step;
    QPainterPath curve(QPointF(x, y(samples_.front())));
    for (std::size_t i = 1; i < samples_.size(); ++i) {
        x += step;
        curve.lineTo(x, y(samples_[i]));
    }
    painter.setPen(QPen(app::theme::colour::kAccent, 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);
}

} // namespace orvane::editor
