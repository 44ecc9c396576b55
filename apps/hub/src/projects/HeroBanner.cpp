#include <orvane/hub/HeroBanner.h>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <orvane/appcommon/Theme.h>

namespace orvane::app {
namespace {

void paintGlow(QPainter& painter, const QRectF& area, QPointF centre, qreal radius, QColor colour)
{
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, colour);
    colour.setAlpha(0);
    glow.setColorAt(1, colour);
    painter.fillRect(area, glow);
}

} // namespace

HeroBanner::HeroBanner(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    setMinimumHeight(176);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HeroBanner::setBackground(QImage image)
{
    background_ = std::move(image);
    update();
}

void HeroBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(area, 14, 14);
    painter.setClipPath(outline);

    if (!background_.isNull()) {
        const qreal ratio = background_.devicePixelRatio();
        const QSizeF logical(qRound(background_.width() / ratio), qRound(background_.height() / ratio));
        const qreal scale = std::max(area.height() / logical.height(), area.width() / logical.width());
        QRectF target(QPointF(0, 0), logical * scale);
        target.moveCenter(area.center());
        painter.drawImage(target, background_, QRectF(background_.rect()));
    } else {
        QLinearGradient sky(area.topLeft(), area.bottomRight());
        sky.setColorAt(0, theme::colour::kBannerSkyTop);
        sky.setColorAt(0.55, theme::colour::kBannerSkyMiddle);
        sky.setColorAt(1, theme::colour::kBannerSkyBottom);
        painter.fillRect(area, sky);
        const qreal w = area.width();
        const qreal h = area.height();
        paintGlow(painter, area, QPointF(0.8 * w, 0.2 * h), 0.55 * w, theme::colour::kBannerGlowNear);
        paintGlow(painter, area, QPointF(0.95 * w, 1.0 * h), 0.45 * w, theme::colour::kBannerGlowFar);
    }

    // The greeting sits on the left: keep that side dark, and the bottom a little.
    QLinearGradient across(area.topLeft(), area.topRight());
    across.setColorAt(0, theme::colour::withAlpha(theme::colour::kShade, 235));
    across.setColorAt(0.45, theme::colour::withAlpha(theme::colour::kShade, 150));
    across.setColorAt(1, theme::colour::withAlpha(theme::colour::kShade, 10));
    painter.fillRect(area, across);
    QLinearGradient down(area.topLeft(), area.bottomLeft());
    down.setColorAt(0.6, theme::colour::withAlpha(theme::colour::kShade, 0));
    down.setColorAt(1, theme::colour::withAlpha(theme::colour::kShade, 120));
    painter.fillRect(area, down);

    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::colour::withAlpha(Qt::white, 22), 1));
    painter.drawPath(outline);
}

} // namespace orvane::app
