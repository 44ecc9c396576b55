#pragma once

// Picture checks without golden files: grab a widget or a window into an image,
// then ask what colour a region has on average and how much its pixels stray from
// that mean. Colours are compared per 8-bit channel, alpha ignored.
//
// A region is clipped to the image; an empty result fails the checks with a message
// rather than passing vacuously.

#include <QColor>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

class QWidget;
class QWindow;

namespace orvane::test {

struct RegionStats {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    // The largest distance of any pixel's channel from the region's mean.
    double spread = 0.0;
    int pixels = 0;
};

RegionStats regionStats(const QImage& image, const QRect& region);

// The widget as Qt renders it (works offscreen), in 32-bit RGB.
QImage grabWidget(QWidget& widget);

// The window as the X server shows it (only on X11: Vulkan windows are invisible to
// Qt's own rendering). A null image when the screen cannot grab.
QImage grabWindow(const QWindow& window);

// The square of `size` pixels around the centre of `area`.
QRect centreSquare(const QRect& area, int size);

// The region's mean is within `tolerance` levels of `expected` in every channel.
::testing::AssertionResult regionHasColour(const QImage& image, const QRect& region, const QColor& expected,
                                           double tolerance = 3.0);

// No pixel of the region strays more than `tolerance` levels from its mean.
::testing::AssertionResult regionIsUniform(const QImage& image, const QRect& region, double tolerance = 3.0);

// Same size, and no channel of any pixel differs by more than `tolerance` levels.
::testing::AssertionResult imagesMatch(const QImage& actual, const QImage& expected, int tolerance);

} // namespace orvane::test
