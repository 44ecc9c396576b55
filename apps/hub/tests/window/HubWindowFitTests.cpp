// The hub under the product's theme on a laptop's screen (1,280 × 720, the size its
// program's X display is given): it opens inside the screen's available area, its
// smallest size leaves room for a title bar whichever page shows, with and without a
// project's details, and every part of it, the version card at the foot of the
// sidebar included, lies inside the window both as it opens and at its smallest.

#include <orvane/hub/HubWindow.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/test/ApplicationLook.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/TestApplication.h>
#include <orvane/test/WindowTest.h>

#include "NoVulkanDriver.h"

namespace orvane::app {
namespace {

constexpr QSize kLaptopScreen(1280, 720);
// What a desktop adds around a window: its title bar and borders.
constexpr int kWindowFrame = 40;

QRect inWindow(const QWidget& window, const QWidget& part)
{
    return {part.mapTo(&window, QPoint(0, 0)), part.size()};
}

class HubWindowFitTest : public orvane::test::XvfbWindowTest {
protected:
    HubWindowFitTest() { theme::apply(test::testApplication()); }

    test::ScopedApplicationLook look_;
    const NoVulkanDriver noDriver_; // the banner keeps its drawn picture
    const test::ScopedVariable noCheck_{"ORVANE_NO_UPDATE_CHECK", ""};
    test::TempDir folder_;
    AppContext context_{AppOptions{}};
};

TEST_F(HubWindowFitTest, OpensInsideALaptopScreenWithEveryPartReachable)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->size(), kLaptopScreen) << "the program's display is not a laptop's";
    for (const bool withProject : {false, true}) {
        SCOPED_TRACE(withProject ? "with a project" : "without projects");
        if (withProject) {
            auto project = Project::create(folder_.path() / "Demo", "Demo", ProjectTemplate::Empty);
            ASSERT_TRUE(project.has_value());
            context_.recentProjects().touch(project->descriptorPath(), "Demo");
        }
        HubWindow window(context_);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(screen->availableGeometry().contains(window.geometry()))
            << window.width() << "x" << window.height() << " at " << window.x() << "," << window.y();

        const QSize smallest = window.minimumSize().expandedTo(window.minimumSizeHint());
        SCOPED_TRACE(testing::Message() << "smallest " << smallest.width() << "x" << smallest.height());
        EXPECT_LE(smallest.width(), kLaptopScreen.width());
        EXPECT_LE(smallest.height() + kWindowFrame, kLaptopScreen.height());

        auto* card = window.findChild<QWidget*>(QStringLiteral("hubFooter"));
        ASSERT_NE(card, nullptr);
        for (const QSize size : {window.size(), smallest}) {
            SCOPED_TRACE(testing::Message() << "at " << size.width() << "x" << size.height());
            window.resize(size);
            QCoreApplication::processEvents();
            const QRect onScreen(card->mapToGlobal(QPoint(0, 0)), card->size());
            EXPECT_TRUE(window.rect().contains(inWindow(window, *card)) &&
                        screen->availableGeometry().contains(onScreen))
                << "the version card at " << onScreen.y() << ", " << card->height() << " px high";
            for (const QLabel* line : card->findChildren<QLabel*>()) {
                EXPECT_GE(line->height(), line->heightForWidth(line->width())) << line->text().toStdString();
            }
            for (const QPushButton* button : window.findChildren<QPushButton*>()) {
                if (button->isVisible()) {
                    EXPECT_TRUE(window.rect().contains(inWindow(window, *button))) << button->text().toStdString();
                }
            }
        }
    }
}

} // namespace
} // namespace orvane::app
