#include <orvane/test/WindowTest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

constexpr int kLoopLimitMs = 10000;
constexpr int kLoopTimedOut = 99;
constexpr int kLaterLoopEnded = 7;

using WindowTestKit = WindowTest;

// Quitting closes the last window, and Qt posts a quit of its own for that besides
// the one that ends the loop; the next test must not receive it.
TEST_F(WindowTestKit, AQuitLeftPostedByATestsLoopDoesNotEndTheNextTestsLoops)
{
    QWidget window;
    window.resize(32, 24);
    window.show();
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(kLoopTimedOut); });
    limit.start(kLoopLimitMs);
    // From a timer, as a delayed quit comes: Qt's own request then stays posted after
    // the loop (a quit from a posted call would see it delivered within the same loop).
    QTimer::singleShot(1, &window, [] { QCoreApplication::quit(); });
    ASSERT_EQ(QApplication::exec(), 0);

    TearDown(); // what runs between this test and the next
    // The next test waits for something (events processed outside any loop, where a
    // quit would mark the whole thread as quitting), then runs a dialog's loop.
    QCoreApplication::processEvents();
    QEventLoop later;
    QTimer::singleShot(0, &later, [&later] { later.exit(kLaterLoopEnded); });
    EXPECT_EQ(later.exec(), kLaterLoopEnded);
}

} // namespace
} // namespace orvane::test
