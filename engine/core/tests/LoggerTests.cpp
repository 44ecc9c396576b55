/*
 * Follows a log message from the call to its output. Logger stamps it with time and thread and
 * passes it to the registered sinks in order; the console and file sinks turn it into a line with
 * formatLogLine. The minimum level is applied by the log:: functions, not by Logger::log. Logger
 * is one instance for the whole process, so tests that use it run in the LoggerTest fixture, which
 * takes their sinks out again. NO_COLOR and standard error are shared in the same way, and the
 * console tests set them up before they create a sink.
 */
#include <orvane/core/Log.h>
#include <orvane/core/LogSinks.h>
#include <orvane/core/Logger.h>
#include <orvane/core/Platform.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

// Log lines show local time; the expected texts below are written for UTC. Set
// before main, so it is in place before the C library first reads the zone.
const bool utcZone = (platform::setEnvironmentVariable("TZ", "UTC0"), true);

// Ticks of 2024-03-01 14:05:09.042 UTC.
constexpr std::int64_t kSampleTicks = (1709301909LL * 1000 + 42) * 10'000;

// write receives a reference, so the sink stores copies that a test can inspect once the log call
// is over.
class RecordingSink : public LogSink {
public:
    void write(const LogMessage& message) override { messages.push_back(message); }
    void flush() override { ++flushes; }
    std::vector<LogMessage> messages;
    int flushes = 0;
};

// Restores the process-wide logger for the next test.
class LoggerTest : public ::testing::Test {
protected:
    // Runs after failed tests too. A sink left behind would receive the next test's messages, and
    // Tagged, for one, would then write through a pointer to a vector that no longer exists.
    void TearDown() override
    {
        for (const auto& sink : added) {
            Logger::instance().removeSink(sink);
        }
        Logger::instance().setMinLevel(LogLevel::Info);
    }
    // Registers a new sink and notes it in the list that TearDown works through. The caller shares
    // ownership, so it can still read the sink after its removal. A sink registered in another way
    // must be put in that list by hand or removed by the test itself.
    template <typename Sink>
    std::shared_ptr<Sink> add()
    {
        auto sink = std::make_shared<Sink>();
        added.push_back(sink);
        Logger::instance().addSink(sink);
        return sink;
    }
    std::vector<std::shared_ptr<LogSink>> added;
};

TEST_F(LoggerTest, DeliversRecordToEverySinkInOrderWithoutFiltering)
{
    const auto before = std::chrono::system_clock::now();
    std::vector<std::string> order;
    // Both tagged sinks append to one vector, which makes the order between them visible; separate
    // recorders could not show it.
    struct Tagged : LogSink {
        std::vector<std::string>* order = nullptr;
        std::string tag;
        void write(const LogMessage&) override { order->push_back(tag); }
    };
    auto first = std::make_shared<Tagged>();
    first->order = &order;
    first->tag = "first";
    auto second = std::make_shared<Tagged>();
    second->order = &order;
    second->tag = "second";
    // This replaces the whole list, so it has to come before add, which appends the recorder. The
    // other way round, TearDown would miss the recorder.
    added = {first, second};
    Logger::instance().addSink(first);
    Logger::instance().addSink(second);
    auto recorder = add<RecordingSink>();

    // Below the minimum level: the logger itself does not filter.
    Logger::instance().log(LogLevel::Debug, "Scene", "hello");

    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(recorder->messages.size(), 1u);
    const LogMessage& m = recorder->messages[0];
    EXPECT_EQ(m.level, LogLevel::Debug);
    EXPECT_EQ(m.category, "Scene");
    EXPECT_EQ(m.text, "hello");
    EXPECT_EQ(m.threadId, platform::currentThreadId());
    // Message times count 100 ns ticks since 1970, so microseconds times 10 give the same unit.
    // Near 1.7e16 a double is exact to two ticks, far finer than the tolerance.
    const auto since1970 = before.time_since_epoch();
    EXPECT_NEAR(static_cast<double>(m.time),
                static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(since1970).count() * 10),
                5e7); // within 5 s
}

TEST_F(LoggerTest, LevelFunctionsFilterByMinimumLevel)
{
    auto recorder = add<RecordingSink>();
    struct Case {
        LogLevel minimum;
        std::vector<LogLevel> passing;
    };
    const std::vector<LogLevel> all = {LogLevel::Trace, LogLevel::Debug, LogLevel::Info,
                                       LogLevel::Warn,  LogLevel::Error, LogLevel::Fatal};
    const Case cases[] = {
        {LogLevel::Info, {LogLevel::Info, LogLevel::Warn, LogLevel::Error, LogLevel::Fatal}},
        {LogLevel::Trace, all},
        {LogLevel::Fatal, {LogLevel::Fatal}},
    };
    EXPECT_EQ(Logger::instance().minLevel(), LogLevel::Info); // a fresh logger
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toString(c.minimum)));
        Logger::instance().setMinLevel(c.minimum);
        // One recorder serves all rows, so the messages of the row before must go.
        recorder->messages.clear();
        log::trace("T", "{}", 0);
        log::debug("T", "{}", 1);
        log::info("T", "{}", 2);
        log::warn("T", "{}", 3);
        log::error("T", "{}", 4);
        log::fatal("T", "{}-{}", 5, "x");
        std::vector<LogLevel> seen;
        for (const auto& m : recorder->messages) {
            seen.push_back(m.level);
        }
        EXPECT_EQ(seen, c.passing);
        // shouldLog has to agree with what the functions let through. The comparison relies on the
        // level values rising with severity.
        for (LogLevel level : all) {
            EXPECT_EQ(Logger::instance().shouldLog(level), level >= c.minimum);
        }
    }
    // The last row has the minimum Fatal, so the one message left is the fatal one, whose two
    // arguments give "5-x".
    EXPECT_EQ(recorder->messages.back().text, "5-x");
}

TEST_F(LoggerTest, SinkRegisteredTwiceWritesTwiceAndIsRemovedOnce)
{
    // Registered by hand, because the test needs two registrations of the same sink.
    auto recorder = std::make_shared<RecordingSink>();
    auto other = add<RecordingSink>();
    Logger::instance().addSink(recorder);
    Logger::instance().addSink(recorder);
    Logger::instance().log(LogLevel::Info, "App", "twice");
    EXPECT_EQ(recorder->messages.size(), 2u);

    Logger::instance().flush();
    // Flushing goes by registration as well: two for the sink registered twice, one for the other.
    EXPECT_EQ(recorder->flushes, 2);
    EXPECT_EQ(other->flushes, 1);

    // One call ends both registrations: "gone" reaches the other sink, and the recorder stays at
    // two messages.
    Logger::instance().removeSink(recorder);
    Logger::instance().removeSink(std::make_shared<RecordingSink>()); // not registered: nothing happens
    Logger::instance().log(LogLevel::Info, "App", "gone");
    EXPECT_EQ(recorder->messages.size(), 2u);
    EXPECT_EQ(other->messages.size(), 2u);
}

TEST_F(LoggerTest, SinkThatLogsGetsLockErrorInsteadOfDeadlock)
{
    // write calls back into the logger on the same thread while the outer call is still delivering
    // and holds the lock. Waiting for that lock would never end, so the inner call has to fail.
    struct Reentrant : LogSink {
        void write(const LogMessage&) override { log::info("App", "from inside"); }
    };
    add<Reentrant>();
    // Caught by hand because EXPECT_THROW would check the type but not the error code.
    try {
        Logger::instance().log(LogLevel::Info, "App", "outer");
        FAIL() << "expected a system_error";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::resource_deadlock_would_occur);
    }
    // The lock was released: the logger keeps working.
    TearDown();
    // The TearDown call above took out the reentrant sink, which would otherwise make this log
    // call throw again. The fixture's own TearDown later removes it a second time, which does
    // nothing.
    auto recorder = add<RecordingSink>();
    Logger::instance().log(LogLevel::Info, "App", "after");
    EXPECT_EQ(recorder->messages.size(), 1u);
}

TEST_F(LoggerTest, ThrowingSinkStopsDeliveryOfThatMessageOnly)
{
    struct Throwing : LogSink {
        bool armed = true;
        void write(const LogMessage&) override
        {
            if (armed) {
                throw std::runtime_error("disk full");
            }
        }
    };
    // The order matters: the throwing sink comes first, so the exception ends the delivery before
    // the recorder gets its turn.
    auto throwing = add<Throwing>();
    auto recorder = add<RecordingSink>();
    EXPECT_THROW(Logger::instance().log(LogLevel::Info, "App", "lost"), std::runtime_error);
    EXPECT_TRUE(recorder->messages.empty());
    throwing->armed = false;
    Logger::instance().log(LogLevel::Info, "App", "kept");
    EXPECT_EQ(recorder->messages.size(), 1u);
}

TEST(LogLine, FormatsLocalTimeLevelCategoryAndText)
{
    struct Case {
        const char* name;
        std::int64_t ticks;
        LogLevel level;
        const char* expected;
    };
    // The "padded" time is 47044 seconds before the sample, which is 01:01:05. Its 5 ms need
    // leading zeros, and the extra 9'999 ticks, just short of a millisecond, must be cut off and
    // not rounded up to 006. The value 6 lies outside the named levels.
    const Case cases[] = {
        {"warn", kSampleTicks, LogLevel::Warn, "[14:05:09.042] [warn] [Assets] text"},
        {"padded", (1709254865LL * 1000 + 5) * 10'000 + 9'999, LogLevel::Info, "[01:01:05.005] [info] [Assets] text"},
        {"unknown level", kSampleTicks, static_cast<LogLevel>(6), "[14:05:09.042] [unknown] [Assets] text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatLogLine({c.level, "Assets", "text", c.ticks, 1}), c.expected);
    }
    EXPECT_EQ(toString(static_cast<LogLevel>(200)), "unknown");
}

// What a sink made now writes for `message` while standard error is a terminal: a
// raw pseudo-terminal stands in for fd 2 during the construction and the write.
std::string writtenToTerminal(const LogMessage& message)
{
    // What is written to the terminal end can be read back from the master. O_NOCTTY keeps it from
    // becoming the controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        return "no pseudo-terminal";
    }
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    // Raw mode switches off output processing, which could turn "\n" into "\r\n" and upset the
    // exact comparison.
    termios raw{};
    ::tcgetattr(terminal, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(terminal, TCSANOW, &raw);
    // Text still buffered for the real standard error must leave before fd 2 changes, or it would
    // end up in the result.
    std::fflush(stderr);
    const int savedStderr = ::dup(STDERR_FILENO);
    ::dup2(terminal, STDERR_FILENO);
    {
        // The inner block destroys the sink before fd 2 is restored, so a late write from it would
        // still go to the terminal.
        ConsoleLogSink sink;
        sink.write(message);
        sink.flush();
    }
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    ::close(terminal);
    std::string text;
    char buffer[512];
    pollfd ready{master, POLLIN, 0};
    // One line fits in the terminal's buffer, so reading can wait until the write is done. The
    // loop ends when poll no longer reports input, either because the terminal end is closed or
    // because 200 ms pass without data.
    while (::poll(&ready, 1, 200) == 1 && (ready.revents & POLLIN) != 0) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(master);
    return text;
}

TEST(ConsoleLogSink, ColoursByLevelOnATerminal)
{
    struct Case {
        LogLevel level;
        const char* prefix;
    };
    const Case cases[] = {
        {LogLevel::Trace, "\x1b[90m"},  {LogLevel::Debug, "\x1b[36m"}, {LogLevel::Info, "\x1b[0m"},
        {LogLevel::Warn, "\x1b[33m"},   {LogLevel::Error, "\x1b[31m"}, {LogLevel::Fatal, "\x1b[1;41m"},
        {static_cast<LogLevel>(6), ""},
    };
    // A NO_COLOR inherited from the shell that runs the tests would suppress the colours expected
    // here.
    platform::unsetEnvironmentVariable("NO_COLOR");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        const LogMessage message{c.level, "App", "hi", kSampleTicks, 1};
        // The reset sequence comes before the newline, and it is written even for the unknown
        // level, which has no colour of its own.
        EXPECT_EQ(writtenToTerminal(message), std::string(c.prefix) + formatLogLine(message) + "\x1b[0m\n");
    }
}

// Logs captured into files and pipes, and terminals of people who asked for none
// (NO_COLOR set and not empty), get plain lines.
TEST(ConsoleLogSink, WritesPlainLinesElsewhereAndUnderNoColor)
{
    const LogMessage message{LogLevel::Error, "App", "hi", kSampleTicks, 1};
    const std::string plain = formatLogLine(message) + "\n";
    const std::string coloured = "\x1b[31m" + formatLogLine(message) + "\x1b[0m\n";
    struct Case {
        const char* name;
        const char* noColor; // null: unset
        bool terminal;
        std::string expected;
    };
    const Case cases[] = {
        {"file", nullptr, false, plain},
        {"terminal with NO_COLOR=1", "1", true, plain},
        {"terminal with an empty NO_COLOR", "", true, coloured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.noColor != nullptr) {
            platform::setEnvironmentVariable("NO_COLOR", c.noColor);
        } else {
            platform::unsetEnvironmentVariable("NO_COLOR");
        }
        std::string written;
        if (c.terminal) {
            written = writtenToTerminal(message);
        } else {
            ::testing::internal::CaptureStderr();
            // Created only after the capture has pointed standard error at a file and NO_COLOR has
            // been set, so the sink meets the row's conditions from its construction on.
            ConsoleLogSink sink;
            sink.write(message);
            sink.flush();
            written = ::testing::internal::GetCapturedStderr();
        }
        EXPECT_EQ(written, c.expected);
    }
    platform::unsetEnvironmentVariable("NO_COLOR");
}

TEST(FileLogSink, AppendsLinesAndFlushesErrorsAtOnce)
{
    test::TempDir dir;
    const auto path = dir / "orvane.log";
    // The temporary stream closes at the end of this statement, so the line is on disk before the
    // sink opens the same path.
    std::ofstream(path) << "earlier\n";

    FileLogSink sink(path.string());
    const LogMessage info{LogLevel::Info, "App", "started", kSampleTicks, 1};
    const LogMessage error{LogLevel::Error, "App", "broken", kSampleTicks, 1};
    sink.write(info);
    // An info line may wait in a buffer, but writing an error also pushes out what came before it,
    // so both lines can be read without a call to flush.
    sink.write(error);
    // The error line is on disk while the sink is still open.
    EXPECT_EQ(test::readFileBytes(path), "earlier\n" + formatLogLine(info) + "\n" + formatLogLine(error) + "\n");

    sink.write(info);
    sink.flush();
    EXPECT_EQ(test::readFileBytes(path),
              "earlier\n" + formatLogLine(info) + "\n" + formatLogLine(error) + "\n" + formatLogLine(info) + "\n");
}

TEST(FileLogSink, StaysSilentForeverAfterFailedOpen)
{
    test::TempDir dir;
    // The parent folder does not exist, so the open fails; neither the constructor nor the writes
    // may throw.
    const auto path = dir / "missing" / "orvane.log";
    FileLogSink sink(path.string());
    const LogMessage error{LogLevel::Error, "App", "lost", kSampleTicks, 1};
    sink.write(error);
    // With the folder in place a second attempt to open the file could succeed, so its absence at
    // the end shows that the sink does not try again.
    std::filesystem::create_directory(dir / "missing");
    sink.write(error);
    sink.flush();
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace orvane
