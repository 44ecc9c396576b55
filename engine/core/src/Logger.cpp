/*
 * Passes each log message to every registered sink, one message at a time. A single mutex guards
 * the sink list and the minimum level, and it stays held while sinks run. Sinks must therefore
 * never call back into a logger; LoggerLock turns such a call into an exception.
 */
#include <orvane/core/Logger.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>
#include <vector>

#include <orvane/core/Platform.h>

namespace orvane {
namespace {

// Set while this thread runs inside the logger's lock. The lock is not re-entrant,
// so a sink that logs would deadlock; it gets the lock's own error instead.
thread_local bool insideLogger = false;

class LoggerLock {
public:
    explicit LoggerLock(std::mutex& mutex)
    {
        // The test must come before locking, because waiting on a mutex this thread already holds
        // would never end. The flag belongs to the thread, not to one Logger, so a sink may not
        // use a second logger either.
        if (insideLogger) {
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur),
                                    "logger used from inside a log sink");
        }
        lock_ = std::unique_lock(mutex);
        insideLogger = true;
    }
    // The body runs before lock_ is destroyed, so the flag is cleared while the mutex is still
    // held.
    ~LoggerLock() { insideLogger = false; }
    LoggerLock(const LoggerLock&) = delete;
    LoggerLock& operator=(const LoggerLock&) = delete;

private:
    std::unique_lock<std::mutex> lock_;
};

// Counts ticks of 100 nanoseconds since the system clock's epoch; formatLogLine() divides by the
// same unit.
std::int64_t timestampTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

LogSink::~LogSink() = default;

void LogSink::flush() {}

struct Logger::Impl {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    LogLevel minLevel = LogLevel::Info;
};

Logger::Logger() : impl_(std::make_unique<Impl>()) {}

Logger::~Logger() = default;

Logger& Logger::instance()
{
    static Logger logger;
    return logger;
}

void Logger::log(LogLevel level, std::string_view category, std::string message)
{
    // The record is completed before locking to keep the locked part short. Two threads may thus
    // be written in a different order than their timestamps.
    LogMessage record{level, std::string(category), std::move(message), timestampTicks(), platform::currentThreadId()};
    LoggerLock lock(impl_->mutex);
    for (const auto& sink : impl_->sinks) {
        sink->write(record);
    }
}

// Only this query applies the minimum level. log() does not filter, so callers ask here first.
bool Logger::shouldLog(LogLevel level) const
{
    LoggerLock lock(impl_->mutex);
    return level >= impl_->minLevel;
}

LogLevel Logger::minLevel() const
{
    LoggerLock lock(impl_->mutex);
    return impl_->minLevel;
}

void Logger::setMinLevel(LogLevel level)
{
    LoggerLock lock(impl_->mutex);
    impl_->minLevel = level;
}

void Logger::addSink(std::shared_ptr<LogSink> sink)
{
    LoggerLock lock(impl_->mutex);
    // Shared ownership keeps the sink alive while it is registered. Adding it twice makes it
    // receive each message twice.
    impl_->sinks.push_back(std::move(sink));
}

void Logger::removeSink(const std::shared_ptr<LogSink>& sink)
{
    LoggerLock lock(impl_->mutex);
    // Compares addresses and removes every entry for the sink; one that was never added changes
    // nothing.
    std::erase_if(impl_->sinks, [&](const auto& entry) { return entry.get() == sink.get(); });
}

void Logger::flush()
{
    LoggerLock lock(impl_->mutex);
    for (const auto& sink : impl_->sinks) {
        sink->flush();
    }
}

std::string_view toString(LogLevel level)
{
    switch (level) {
    case LogLevel::Trace:
        return "trace";
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warn:
        return "warn";
    case LogLevel::Error:
        return "error";
    case LogLevel::Fatal:
        return "fatal";
    }
    return "unknown";
}

} // namespace orvane
