/*
 * Follows log messages through LogBridge: push stores an entry in a bounded history at once, and
 * the messageLogged signal comes later from the main thread's event loop. The tests therefore push
 * first, check that nothing has arrived, and then spin the loop until the expected count is
 * reached. Sequence numbers tie the two paths together, and the last test runs the whole route
 * from the real logger through QtLogSink.
 */
#include <orvane/appcommon/LogBridge.h>

#include <memory>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <orvane/core/Log.h>
#include <orvane/test/TestApplication.h>

namespace orvane::app {
namespace {

// Time counts in steps of 100 ns: 10,000 of them make the one millisecond that a UiLogEntry can
// show.
LogMessage message(std::string text, std::int64_t time = 0)
{
    LogMessage result;
    result.level = LogLevel::Warn;
    result.category = "Viewport";
    result.text = std::move(text);
    result.time = time;
    return result;
}

class LogBridgeTest : public ::testing::Test {
protected:
    LogBridgeTest()
    {
        // The announcements need an application whose event loop delivers them, and one test asks
        // that application for its thread.
        test::testApplication();
        registerLogEntryType();
    }
    LogBridge bridge_;
};

TEST_F(LogBridgeTest, HistoryKeepsTheNewestFiveThousand)
{
    // One more than the history holds: of "0" to "5000" the oldest, "0", must drop out, which
    // leaves "1" in front.
    for (int i = 0; i < 5001; ++i) {
        bridge_.push(message(std::to_string(i)));
    }
    auto history = bridge_.history();
    ASSERT_EQ(history.size(), 5000u);
    EXPECT_EQ(history.front().text, "1");
    EXPECT_EQ(history.back().text, "5000");

    bridge_.clearHistory();
    bridge_.push(message("after"));
    history = bridge_.history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.front().text, "after");
    EXPECT_EQ(history.front().category, "Viewport");
    EXPECT_EQ(history.front().level, LogLevel::Warn);
}

TEST_F(LogBridgeTest, TimeIsTheMessagesMillisecondInLocalTime)
{
    // 1,700,000,000 s after the epoch is 22:13:20 UTC on 14 November 2023, and the remaining 123
    // ms must survive the conversion. Comparing in UTC keeps the result independent of the
    // machine's time zone.
    const UiLogEntry entry = LogBridge::toEntry(message("t", 1'700'000'000'123LL * 10000));
    EXPECT_EQ(entry.time.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(entry.time.toUTC(), QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20, 123), Qt::UTC));
}

TEST_F(LogBridgeTest, AMessageLongerThanTheConsoleShowsIsCutAndAShortOneKeptWhole)
{
    // Exactly at the limit nothing is cut and no ellipsis is added; the ellipsis of a cut text
    // comes on top of the limit.
    const std::string longest(LogBridge::kMaxTextLength, 'a');
    EXPECT_EQ(LogBridge::toEntry(message(longest)).text.size(), qsizetype(longest.size()));
    const QString cut = LogBridge::toEntry(message(std::string(10'000'000, 'b'))).text;
    EXPECT_EQ(cut, QString(qsizetype(LogBridge::kMaxTextLength), QLatin1Char('b')) + QStringLiteral("…"));
}

TEST_F(LogBridgeTest, AnnouncementsArriveOnTheMainLoopNeverInsideThePush)
{
    std::vector<UiLogEntry> received;
    std::vector<bool> onMainThread;
    // Connected without a context object, the lambda runs directly in the thread that emits. The
    // thread it records is thus the one the bridge emits from, and the vectors need no lock.
    QObject::connect(&bridge_, &LogBridge::messageLogged, [&](const UiLogEntry& entry) {
        received.push_back(entry);
        onMainThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    });
    bridge_.push(message("main", 42 * 10000));
    EXPECT_TRUE(received.empty()) << "delivered inside push";
    std::thread worker([&] { bridge_.push(message("worker", 43 * 10000)); });
    // Joining does not run the event loop, so the worker's message is surely pushed yet still
    // unannounced at the next check.
    worker.join();
    EXPECT_TRUE(received.empty());

    QTRY_COMPARE_WITH_TIMEOUT(received.size(), std::size_t{2}, 5000);
    EXPECT_EQ(received[0].text, "main");
    EXPECT_EQ(received[1].text, "worker");
    EXPECT_EQ(received[1].category, "Viewport");
    EXPECT_EQ(received[1].level, LogLevel::Warn);
    EXPECT_EQ(received[1].time.toMSecsSinceEpoch(), 43);
    EXPECT_EQ(onMainThread, (std::vector<bool>{true, true}));
}

// Numbers are handed out under the lock and announced in their order, whichever
// thread pushed: a reader can tell what it already has by the number alone.
TEST_F(LogBridgeTest, AnnouncementsFromManyThreadsArriveInSequenceOrder)
{
    std::vector<std::uint64_t> announced;
    QObject::connect(&bridge_, &LogBridge::messageLogged,
                     [&](const UiLogEntry& entry) { announced.push_back(entry.sequence); });
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                bridge_.push(message("m"));
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), std::size_t{kThreads * kEach}, 5000);
    for (std::size_t i = 0; i < announced.size(); ++i) {
        ASSERT_EQ(announced[i], i + 1) << "announcement " << i;
    }
    // The 2,000 messages stay below the history's 5,000, so number 1 must still be there.
    const auto history = bridge_.history();
    EXPECT_EQ(history.front().sequence, 1u);
    EXPECT_EQ(history.back().sequence, std::uint64_t{kThreads * kEach});

    // Clearing returns the last number handed out, 2,000, and does not restart the count: the next
    // message gets 2,001. Numbers therefore stay unique across a clear.
    EXPECT_EQ(bridge_.clearHistory(), std::uint64_t{kThreads * kEach});
    bridge_.push(message("after"));
    EXPECT_EQ(bridge_.history().front().sequence, std::uint64_t{kThreads * kEach} + 1);
}

// Through the real logger: a receiver that logs again must neither throw (the
// logger refuses re-entry) nor deadlock, and its own line reaches the bridge too.
TEST_F(LogBridgeTest, AReceiverThatLogsIsSafe)
{
    auto sink = std::make_shared<QtLogSink>(bridge_);
    Logger::instance().addSink(sink);
    int announced = 0;
    QObject::connect(&bridge_, &LogBridge::messageLogged, [&](const UiLogEntry& entry) {
        ++announced;
        // Answering just the first text ends the chain: the echo reads "echo of first" and does
        // not match again.
        if (entry.text == "first") {
            log::warn("App", "echo of {}", entry.text.toStdString());
        }
    });
    log::warn("App", "first");
    QTRY_COMPARE_WITH_TIMEOUT(announced, 2, 5000);
    // The logger outlives this test while the sink refers to the fixture's bridge, so the sink has
    // to go before the bridge does.
    Logger::instance().removeSink(sink);
    const auto history = bridge_.history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1].text, "echo of first");
}

} // namespace
} // namespace orvane::app
