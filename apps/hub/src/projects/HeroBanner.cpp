/*
 * Paints a rounded banner: a sky gradient with two glows, a picture to the right of the child
 * widgets, shading over it and a thin border. paintEvent asks pictureArea for the room the
 * children leave, and pictureLayer for the picture already scaled and faded to fit it. That layer
 * is kept between paints and remade when the widget's size, the pixel ratio or the area changes;
 * setBackground clears it, because a new image alone would not be noticed.
 */
#include <orvane/hub/HeroBanner.h>

#include <algorithm>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <orvane/appcommon/Theme.h>

namespace orvane::app {
namespace {

// Between the text and the picture, and how wide the picture fades in.
constexpr int kPictureGap = 24;
constexpr int kPictureFade = 56;

void paintGlow(QPainter& painter, const QRectF& area, QPointF centre, qreal radius, QColor colour)
{
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, colour);
    // The glow ends in its own colour without opacity; colour is a by-value copy, so the caller's
    // stays as it was.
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
    layer_ = QImage();
    update();
}

QRect HeroBanner::pictureArea() const
{
    const QRect laid = childrenRect();
    // QRect::right() is the last column inside, hence the 1. Children ending at column 299 in a
    // banner 800 wide put the picture at 324, with 476 left for it. Children reaching the far edge
    // give an empty area, and paintEvent then draws no picture.
    const int left = laid.isEmpty() ? 0 : std::min(width(), laid.right() + 1 + kPictureGap);
    return {left, 0, width() - left, height()};
}

void HeroBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Half a pixel in from each edge, a pen one wide covers whole pixels.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(area, 14, 14);
    painter.setClipPath(outline);

    QLinearGradient sky(area.topLeft(), area.bottomRight());
    sky.setColorAt(0, theme::colour::kBannerSkyTop);
    sky.setColorAt(0.55, theme::colour::kBannerSkyMiddle);
    sky.setColorAt(1, theme::colour::kBannerSkyBottom);
    painter.fillRect(area, sky);
    const qreal w = area.width();
    const qreal h = area.height();
    paintGlow(painter, area, QPointF(0.8 * w, 0.2 * h), 0.55 * w, theme::colour::kBannerGlowNear);
    paintGlow(painter, area, QPointF(0.95 * w, 1.0 * h), 0.45 * w, theme::colour::kBannerGlowFar);
    const QRect picture = pictureArea();
    if (!background_.isNull() && !picture.isEmpty()) {
        painter.drawImage(QPointF(0, 0), pictureLayer(picture));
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

    // The clip runs along the middle of the border's line, so it would cut off the outer half of
    // the stroke.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(theme::colour::withAlpha(Qt::white, 22), 1));
    painter.drawPath(outline);
}

const QImage& HeroBanner::pictureLayer(const QRect& picture) const
{
    const qreal screenRatio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * screenRatio).toSize();
    if (!layer_.isNull() && layer_.size() == pixels && layer_.devicePixelRatio() == screenRatio &&
        layerPicture_ == picture) {
        return layer_;
    }
    layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layerPicture_ = picture;
    layer_.setDevicePixelRatio(screenRatio);
    layer_.fill(Qt::transparent);
    QPainter painter(&layer_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(picture);
    // Scaled to cover the area, centred on it; what overflows is clipped.
    const qreal ratio = background_.devicePixelRatio();
    const QSizeF logical(qRound(background_.width() / ratio), qRound(background_.height() / ratio));
    // The larger factor covers both directions: for a 448 by 252 image in a 476 by 176 area,
    // 1.0625 beats 0.698, giving 476 by 267.75 with about 46 clipped above and below.
    const qreal scale = std::max(picture.height() / logical.height(), picture.width() / logical.width());
    QRectF target(QPointF(0, 0), logical * scale);
    target.moveCenter(QRectF(picture).center());
    painter.drawImage(target, background_, QRectF(background_.rect()));
    if (picture.left() > 0) {
        // Beside the text the picture fades in, rather than starting at a hard edge.
        QLinearGradient fade(picture.left(), 0, picture.left() + kPictureFade, 0);
        fade.setColorAt(0, Qt::transparent);
        fade.setColorAt(1, Qt::black);
        // DestinationIn keeps what is already painted and multiplies it by the gradient's alpha,
        // from 0 at the picture's left edge to 1 from 56 pixels on.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(picture, fade);
    }
    return layer_;
}

} // namespace orvane::app
