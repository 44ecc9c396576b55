/*
 * Measures and compares the pixels of grabbed images for window tests. Images are first brought to
 * one 32-bit format, then regionStats() reduces a region to its mean colour and spread, on which
 * regionHasColour() and regionIsUniform() base their verdicts. imagesMatch() compares pixel by
 * pixel instead. The verdicts are GoogleTest assertion results that carry the measured values in
 * their message.
 */
#include <orvane/test/ImageRegions.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace orvane::test {
namespace {

// The loops below read scan lines as QRgb, which needs 32 bits a pixel. Alpha plays no part in the
// comparisons.
QImage asRgb(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

QString describeStats(const RegionStats& stats)
{
    return QStringLiteral("mean (%1, %2, %3), spread %4 over %5 pixels")
        .arg(stats.red, 0, 'f', 1)
        .arg(stats.green, 0, 'f', 1)
        .arg(stats.blue, 0, 'f', 1)
        .arg(stats.spread, 0, 'f', 1)
        .arg(stats.pixels);
}

QString describeRegion(const QRect& region)
{
    return QStringLiteral("region %1x%2+%3+%4")
        .arg(region.width())
        .arg(region.height())
        .arg(region.x())
        .arg(region.y());
}

} // namespace

// Means are taken per channel; the spread is the largest distance of any channel of any pixel from
// that channel's mean. Two grey pixels of 100 and 110 give a mean of 105 and a spread of 5.
RegionStats regionStats(const QImage& source, const QRect& region)
{
    const QImage image = asRgb(source);
    // Clipped so that the loops stay inside the image. A region wholly outside leaves `pixels` at
    // 0, which the callers treat as a failure.
    const QRect area = region.intersected(image.rect());
    RegionStats stats;
    if (area.isEmpty()) {
        return stats;
    }
    double sums[3] = {0.0, 0.0, 0.0};
    // QRect's bottom() and right() are the last row and column inside it, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            sums[0] += qRed(line[x]);
            sums[1] += qGreen(line[x]);
            sums[2] += qBlue(line[x]);
        }
    }
    stats.pixels = area.width() * area.height();
    stats.red = sums[0] / stats.pixels;
    stats.green = sums[1] / stats.pixels;
    stats.blue = sums[2] / stats.pixels;
    // A second pass, as the distances need the finished means.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            stats.spread = std::max({stats.spread, std::abs(qRed(line[x]) - stats.red),
                                     std::abs(qGreen(line[x]) - stats.green), std::abs(qBlue(line[x]) - stats.blue)});
        }
    }
    return stats;
}

QImage grabWidget(QWidget& widget)
{
    return asRgb(widget.grab().toImage());
}

// Reads the window through the screen rather than having a widget paint itself, so it can capture
// what was drawn through Vulkan. Without a screen the image is null.
QImage grabWindow(const QWindow& window)
{
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return {};
    }
    return asRgb(screen->grabWindow(window.winId()).toImage());
}

// For an area of 100x100 at the origin and size 20, the centre is (49, 49) and the square covers
// 40 to 59 both ways. A size larger than the area reaches beyond it.
QRect centreSquare(const QRect& area, int size)
{
    QRect square(0, 0, size, size);
    square.moveCenter(area.center());
    return square;
}

::testing::AssertionResult regionHasColour(const QImage& image, const QRect& region, const QColor& expected,
                                           double tolerance)
{
    const RegionStats stats = regionStats(image, region);
    // Only the mean counts: a mix of black and white can pass for grey, so regionIsUniform() is
    // needed to rule that out.
    const bool near = stats.pixels > 0 && std::abs(stats.red - expected.red()) <= tolerance &&
                      std::abs(stats.green - expected.green()) <= tolerance &&
                      std::abs(stats.blue - expected.blue()) <= tolerance;
    auto result = near ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    // The message is attached to a success too, so an EXPECT_FALSE also prints what was measured.
    return result << describeRegion(region).toStdString() << " of a " << image.width() << "x" << image.height()
                  << " image: " << describeStats(stats).toStdString() << ", expected " << expected.name().toStdString()
                  << " within " << tolerance;
}

::testing::AssertionResult regionIsUniform(const QImage& image, const QRect& region, double tolerance)
{
    const RegionStats stats = regionStats(image, region);
    auto result =
        stats.pixels > 0 && stats.spread <= tolerance ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    return result << describeRegion(region).toStdString() << ": " << describeStats(stats).toStdString()
                  << ", expected a spread within " << tolerance;
}

::testing::AssertionResult imagesMatch(const QImage& actualSource, const QImage& expectedSource, int tolerance)
{
    // Two null images have equal sizes but still fail, so a grab that yielded nothing can't pass.
    if (actualSource.size() != expectedSource.size() || actualSource.isNull()) {
        return ::testing::AssertionFailure() << "sizes differ: " << actualSource.width() << "x" << actualSource.height()
                                             << " against " << expectedSource.width() << "x" << expectedSource.height();
    }
    const QImage actual = asRgb(actualSource);
    const QImage expected = asRgb(expectedSource);
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            const int difference = std::max({std::abs(qRed(a[x]) - qRed(e[x])), std::abs(qGreen(a[x]) - qGreen(e[x])),
                                             std::abs(qBlue(a[x]) - qBlue(e[x]))});
            // Judged by the worst channel: #0d0a0a against #0a0a0a differs by 3 and fails at a
            // tolerance of 2. The first such pixel, row by row, ends the comparison.
            if (difference > tolerance) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << QColor(a[x]).name().toStdString() << ", expected "
                       << QColor(e[x]).name().toStdString() << " within " << tolerance;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace orvane::test
