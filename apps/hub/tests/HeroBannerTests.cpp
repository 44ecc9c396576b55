// The banner offscreen: a picture at device pixel ratio 2 covers it exactly, and
// without one the drawn gradient shows.

#include <orvane/hub/HeroBanner.h>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

class HeroBannerTest : public orvane::test::WindowTest {
protected:
    static QImage paint(HeroBanner& banner)
    {
        banner.resize(400, 200);
        QImage image(banner.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        banner.render(&image);
        return image;
    }
};

TEST_F(HeroBannerTest, PictureAtRatioTwoCoversTheBannerExactly)
{
    // Left half green, right half blue, two grey banner columns at the far right.
    QImage picture(800, 400, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    QPainter(&picture).fillRect(0, 0, 400, 400, Qt::green);
    QPainter(&picture).fillRect(796, 0, 4, 400, Qt::gray);
    picture.setDevicePixelRatio(2);
    HeroBanner banner;
    banner.setBackground(picture);
    const QImage image = paint(banner);
    // The halves meet exactly at the middle, the row at mid height out of the corners.
    const QColor left = image.pixelColor(199, 60);
    const QColor right = image.pixelColor(200, 60);
    EXPECT_GT(left.green(), left.blue()) << left.name().toStdString();
    EXPECT_GT(right.blue(), right.green()) << right.name().toStdString();
    // The far right column is the picture's last one, not stretched past it.
    const QColor edge = image.pixelColor(398, 60);
    EXPECT_GT(edge.red(), 60) << edge.name().toStdString();
    EXPECT_LT(image.pixelColor(396, 60).red(), 30);
}

TEST_F(HeroBannerTest, WithoutAPictureTheGradientShows)
{
    HeroBanner banner;
    EXPECT_EQ(banner.minimumHeight(), 176);
    const QColor glow = paint(banner).pixelColor(320, 40);
    EXPECT_GT(glow.blue(), 90) << glow.name().toStdString();
    EXPECT_GT(glow.blue(), glow.red() + 40);
}

} // namespace
} // namespace orvane::app
