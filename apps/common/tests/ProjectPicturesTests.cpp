#include <orvane/appcommon/ProjectPictures.h>

#include <QImage>

#include <gtest/gtest.h>

#include <orvane/test/TestApplication.h>

namespace orvane::app {
namespace {

TEST(PlaceholderThumbnail, ThePictureDependsOnlyOnTheNameAndTheSize)
{
    test::testApplication();
    const QSize size(224, 126);
    const QImage first = placeholderThumbnail(QStringLiteral("Space Game"), size).toImage();
    EXPECT_EQ(first.size(), size);
    EXPECT_EQ(first, placeholderThumbnail(QStringLiteral("Space Game"), size).toImage());
    // Another name: another hue behind the initials.
    EXPECT_NE(first.pixel(2, 2), placeholderThumbnail(QStringLiteral("Platformer"), size).toImage().pixel(2, 2));
    EXPECT_TRUE(placeholderThumbnail(QStringLiteral("Empty"), QSize(0, 10)).isNull());
    EXPECT_FALSE(placeholderThumbnail(QString(), size).isNull());
}

} // namespace
} // namespace orvane::app
