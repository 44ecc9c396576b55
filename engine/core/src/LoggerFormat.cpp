/*
 * Formats a log record as one line with local time, level, category and text. A time of
 * 12,345,678,900 ticks gives 1234 seconds and 1,234,567 - 1,234,000 = 567 milliseconds.
 */
#include <orvane/core/Logger.h>

#include <fmt/format.h>

#include <orvane/core/Platform.h>

namespace orvane {

std::string formatLogLine(const LogMessage& message)
{
    const std::int64_t seconds = message.time / 10'000'000;
    const std::int64_t milliseconds = message.time / 10'000 - seconds * 1'000;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // If the local time cannot be determined, the clock shows 00:00:00 but the line is still
    // produced.
    if (const auto local = platform::localTime(seconds)) {
        hour = local->tm_hour;
        minute = local->tm_min;
        second = local->tm_sec;
    }
    return fmt::format("[{:02}:{:02}:{:02}.{:03}] [{}] [{}] {}", hour, minute, second, milliseconds,
                       toString(message.level), message.category, message.text);
}

} // namespace orvane
