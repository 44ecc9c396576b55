#pragma once

// The process-wide logger: hands each message to its registered sinks, in order,
// one message at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <orvane/core/Export.h>
#include <orvane/core/LogLevel.h>

namespace orvane {

struct LogMessage {
    LogLevel level = LogLevel::Info;
    std::string category;
    std::string text;
    std::int64_t time = 0;       // 100-ns ticks since 1970-01-01 00:00:00 UTC
    std::uint32_t threadId = 0;  // operating-system id of the logging thread
};

class ORVANE_CORE_API LogSink {
public:
    virtual ~LogSink();
    virtual void write(const LogMessage& message) = 0;
    virtual void flush();
};

// All members may be called from any thread. Sinks run under the logger's lock and
// must not log themselves: a sink that does gets std::system_error
// (resource_deadlock_would_occur) instead of a deadlock.
class ORVANE_CORE_API Logger {
public:
    static Logger& instance();

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Delivers the message to every sink; does not filter by level.
    void log(LogLevel level, std::string_view category, std::string message);
    bool shouldLog(LogLevel level) const;
    LogLevel minLevel() const;
    void setMinLevel(LogLevel level);
    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const std::shared_ptr<LogSink>& sink);
    void flush();

private:
    Logger();
    ~Logger();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "trace" ... "fatal", "unknown" for any other value.
ORVANE_CORE_API std::string_view toString(LogLevel level);

// "[hh:mm:ss.mmm] [level] [category] text" in local time, without a newline.
ORVANE_CORE_API std::string formatLogLine(const LogMessage& message);

} // namespace orvane
