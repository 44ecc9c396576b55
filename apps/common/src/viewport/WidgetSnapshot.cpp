/*
 * Takes a picture of a widget that may hold Vulkan viewports. registerViewportContainer tags a
 * container with its viewport; snapshotWidget then grabs the widget, finds visible tagged
 * descendants at any depth and paints their captured frames over their places in the grab.
 */
#include <orvane/appcommon/WidgetSnapshot.h>

#include <cmath>

#include <QPainter>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

#include <orvane/appcommon/VulkanViewport.h>

namespace orvane::app {
namespace {

constexpr char kViewportProperty[] = "orvaneViewport";

} // namespace

void registerViewportContainer(QWidget* container, VulkanViewport* viewport)
{
    container->setProperty(kViewportProperty, QVariant::fromValue(viewport));
}

QImage snapshotWidget(QWidget* widget)
{
    const double ratio = widget->devicePixelRatioF();
    QImage image = widget->grab().toImage();
    QPainter painter(&image);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        auto* viewport = child->property(kViewportProperty).value<VulkanViewport*>();
        // An untagged child has no such property, which reads as a null pointer.
        if (viewport == nullptr || !child->isVisible()) {
            continue;
        }
        // Device pixels: a child 101 wide at ratio 1.5 asks for round(151.5) = 152.
        const QSize pixels(static_cast<int>(std::round(child->width() * ratio)),
                           static_cast<int>(std::round(child->height() * ratio)));
        const QImage frame = viewport->captureFrame(pixels);
        if (frame.isNull()) {
            continue;
        }
        // The painter works in the image's device-independent pixels.
        painter.drawImage(QRectF(QPointF(child->mapTo(widget, QPoint(0, 0))), QSizeF(pixels) / ratio), frame);
    }
    painter.end();
    return image;
}

} // namespace orvane::app
