#include <orvane/test/WindowTest.h>

#include <filesystem>

#include <sys/resource.h>

#include <QGuiApplication>
#include <QPalette>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <orvane/core/Platform.h>
#include <orvane/test/ImageRegions.h>

namespace orvane::test {
namespace {

using XvfbTest = XvfbWindowTest;

TEST_F(XvfbTest, RunsOnItsOwnDisplayWithAPrivateRuntimeFolder)
{
    EXPECT_EQ(QGuiApplication::platformName(), "xcb");
    const auto runtime = platform::environmentVariable("XDG_RUNTIME_DIR");
    ASSERT_TRUE(runtime.has_value());
    const auto status = std::filesystem::status(*runtime);
    EXPECT_TRUE(std::filesystem::is_directory(status));
    EXPECT_EQ(status.permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

// Qt's accessibility bridge asks for the desktop's session bus. With none to find,
// libdbus would fork a process to start one, and a fork while another thread holds
// AddressSanitizer's allocator lock hangs that child and the program waiting for it.
TEST_F(XvfbTest, AskingForTheDesktopsSessionBusStartsNoProcess)
{
    rusage before{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &before), 0);
    QWidget window;
    window.resize(64, 48);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setAccessibleName(QStringLiteral("Asks for the bus"));
    rusage after{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &after), 0);
    EXPECT_EQ(after.ru_minflt, before.ru_minflt) << "a child process ran and ended";
}

TEST_F(XvfbTest, ScreenGrabOfAWindowShowsWhatItDraws)
{
    QWidget window;
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x20, 0xA0, 0x40));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(64, 48);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The X server shows the frame once the event loop has flushed it.
    QImage screen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            screen = grabWindow(*window.windowHandle());
            return regionHasColour(screen, screen.rect(), QColor(0x20, 0xA0, 0x40));
        },
        30'000));
    EXPECT_EQ(screen.size(), QSize(64, 48));
    EXPECT_TRUE(imagesMatch(screen, grabWidget(window), 0));
}

} // namespace
} // namespace orvane::test
