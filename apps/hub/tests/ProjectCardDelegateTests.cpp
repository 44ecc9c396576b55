// Cards painted into images at device pixel ratios 1 and 2: the missing overlay and
// badge, the badge for another engine version and none for this one, and the
// selection border, found by pixel probes.

#include <orvane/hub/ProjectCardDelegate.h>
#include <orvane/hub/ProjectListModel.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <orvane/test/WindowTest.h>

#include "RecentProjects.h"

namespace orvane::app {
namespace {

class ProjectCardDelegateTest : public orvane::test::WindowTest, public testing::WithParamInterface<qreal> {
protected:
    ProjectCardDelegateTest()
        : projects_({{"Present", "Present.orvane", "Present", 4, "0.0.9"},
                     {"Missing", "Missing.orvane", "Missing", 3, "", false},
                     {"Current", "Current.orvane", "Current", 2, ORVANE_ENGINE_VERSION},
                     {"Unversioned", "Unversioned.orvane", "Current", 1, ""}}),
          model_(projects_.registry())
    {
    }

    QImage card(int row, QStyle::State state = QStyle::State_Enabled) const
    {
        const qreal ratio = GetParam();
        QImage image(ProjectCardDelegate::kCardSize * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(0, 0), ProjectCardDelegate::kCardSize);
        option.font = QApplication::font();
        option.state = state;
        QPainter painter(&image);
        ProjectCardDelegate().paint(&painter, option, model_.index(row));
        return image;
    }

    // The colour at a point given in card (logical) coordinates.
    static QColor at(const QImage& image, int x, int y)
    {
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
    }

    RecentProjects projects_;
    ProjectListModel model_;
};

// Inside the badge's left padding, level with its middle.
constexpr int kBadgeX = 24;
constexpr int kBadgeY = 28;

TEST_P(ProjectCardDelegateTest, MissingProjectIsDarkenedAndBadgedRed)
{
    EXPECT_EQ(ProjectCardDelegate().sizeHint({}, model_.index(0)), QSize(278, 238));
    const QImage missing = card(1);
    const QImage present = card(0);
    // Away from the centred warning icon and the bottom fade.
    const QColor dark = at(missing, 60, 60);
    EXPECT_LT(std::max({dark.red(), dark.green(), dark.blue()}), 60) << dark.name().toStdString();
    const QColor lit = at(present, 60, 60);
    EXPECT_GT(lit.red() + lit.green() + lit.blue(), dark.red() + dark.green() + dark.blue() + 60);

    const QColor badge = at(missing, kBadgeX, kBadgeY);
    EXPECT_GT(badge.red(), 190);
    EXPECT_LT(badge.green(), 130);
    EXPECT_LT(badge.blue(), 120);
}

TEST_P(ProjectCardDelegateTest, OtherEngineVersionIsBadgedAmberAndThisOneIsNot)
{
    const QColor amber = at(card(0), kBadgeX, kBadgeY);
    EXPECT_GT(amber.red(), 200);
    EXPECT_GT(amber.green(), 150);
    EXPECT_LT(amber.blue(), 110);
    // Same name: the running version paints the picture exactly like no version.
    const auto picture = [](const QImage& image) {
        return image.copy(QRect(QPoint(0, 0), QSize(278, 150) * image.devicePixelRatio()));
    };
    EXPECT_EQ(picture(card(2)), picture(card(3)));
}

TEST_P(ProjectCardDelegateTest, SelectionDrawsTheAccentBorder)
{
    const QColor selected = at(card(0, QStyle::State_Enabled | QStyle::State_Selected), 9, 120);
    EXPECT_EQ(selected, QColor(0x4f, 0x8c, 0xff));
    const QColor plain = at(card(0), 9, 120);
    EXPECT_LT(plain.blue(), 100);
}

INSTANTIATE_TEST_SUITE_P(Ratios, ProjectCardDelegateTest, testing::Values(1.0, 2.0));

} // namespace
} // namespace orvane::app
