/*
 * Checks the region statistics and the image comparison on a small drawn image whose colours are
 * known exactly, so that the expected means, spreads and differences can be worked out by hand.
 */
#include <orvane/test/ImageRegions.h>

#include <QPainter>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Left half dark blue, right half a 2-pixel checker of black and white.
QImage splitImage()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(0x10, 0x20, 0x80));
    for (int y = 0; y < 20; ++y) {
        for (int x = 20; x < 40; ++x) {
            // Integer division makes blocks of 2 by 2 pixels: (20, 0) gives 10 + 0, even, so
            // black; (22, 0) gives 11, odd, so white.
            image.setPixel(x, y, ((x / 2 + y / 2) % 2) != 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
    }
    return image;
}

TEST(ImageRegions, MeanAndSpreadOfRegions)
{
    const QImage image = splitImage();
    struct Case {
        const char* name;
        QRect region;
        bool hasBlue;
        bool uniform;
    };
    // The clipped region spans -50 to 9 both ways, which leaves a 10 by 10 corner of plain blue.
    // Regions without pixels answer false to both questions.
    const Case cases[] = {
        {"solid half", QRect(2, 2, 10, 10), true, true},
        {"checker", QRect(20, 0, 20, 20), false, false},
        {"straddling both", QRect(15, 5, 10, 10), false, false},
        {"clipped to the image", QRect(-50, -50, 60, 60), true, true},
        {"outside the image", QRect(100, 100, 5, 5), false, false},
        {"empty", QRect(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bool(regionHasColour(image, c.region, QColor(0x10, 0x20, 0x80), 1.0)), c.hasBlue);
        EXPECT_EQ(bool(regionIsUniform(image, c.region, 1.0)), c.uniform);
    }
    const RegionStats checker = regionStats(image, QRect(20, 0, 20, 20));
    // Half the 400 pixels are 255 and half 0, so the mean is 127.5 and each pixel lies 127.5 from
    // it.
    EXPECT_NEAR(checker.red, 127.5, 0.01);
    EXPECT_NEAR(checker.spread, 127.5, 0.01);
    // The mean is what counts: 127.5 is within 1.0 of 128, though no pixel is grey.
    EXPECT_TRUE(regionHasColour(image, QRect(20, 0, 20, 20), QColor(128, 128, 128), 1.0));
    EXPECT_EQ(regionStats(image, QRect(100, 100, 5, 5)).pixels, 0);
}

TEST(ImageRegions, ImagesMatchWithinATolerance)
{
    const QImage image = splitImage();
    QImage nudged = image;
    nudged.setPixel(3, 4, qRgb(0x12, 0x20, 0x80));
    EXPECT_TRUE(imagesMatch(nudged, image, 2));
    const auto tight = imagesMatch(nudged, image, 1);
    EXPECT_FALSE(tight);
    EXPECT_NE(std::string(tight.message()).find("pixel (3, 4)"), std::string::npos) << tight.message();
    // At tolerance 255 no pixel can differ too much, so only the size can fail this.
    EXPECT_FALSE(imagesMatch(image.copy(0, 0, 20, 20), image, 255));
    EXPECT_FALSE(imagesMatch(QImage(), QImage(), 0)) << "two null images prove nothing";
}

} // namespace
} // namespace orvane::test
