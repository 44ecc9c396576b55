/*
 * Each level function passes its level and arguments on to write, which asks the shared Logger
 * about the level, builds the text with fmt and gives the finished string to Logger::log.
 */
#pragma once

// The level functions every library logs through: orvane::log::info("Scene", "...{}", x).
// They format only when the level passes the logger's minimum level.

#include <string_view>
#include <utility>

#include <fmt/format.h>

#include <orvane/core/Logger.h>

namespace orvane::log {

// The format string is checked against the argument types at compile time, so a mismatch does not
// build.
template <typename... Args>
void write(LogLevel level, std::string_view category, fmt::format_string<Args...> format, Args&&... args)
{
    Logger& logger = Logger::instance();
    // Logger::log does not filter, so the test has to happen here. The caller has already
    // evaluated the arguments, so a costly one is paid for even when the message is dropped.
    if (!logger.shouldLog(level)) {
        return;
    }
    logger.log(level, category, fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void trace(std::string_view category, fmt::format_string<Args...> format, Args&&... args)
{
    write(LogLevel::Trace, category, format, std::forward<Args>(args)...);
}

template <typename... Args>
void debug(std::string_view category, fmt::format_string<Args...> format, Args&&... args)
{
    write(LogLevel::Debug, category, format, std::forward<Args>(args)...);
}

template <typename... Args>
void info(std::string_view category, fmt::format_string<Args...> format, Args&&... args)
{
    write(LogLevel::Info, category, format, std::forward<Args>(args)...);
}

template <typename... Args>
void warn(std::string_view category, fmt::format_string<Args...> format, Args&&... args)
{
    write(LogLevel::Warn, category, format, std::forward<Args>(args)...);
}

template <typename... Args>
void error(std::string_view category, fmt::format_string<Args...> format, Args&&... args)
{
    write(LogLevel::Error, category, format, std::forward<Args>(args)...);
}

// Adds no exit or abort of its own: a caller that cannot go on must stop by itself.
template <typename... Args>
void fatal(std::string_view category, fmt::format_string<Args...> format, Args&&... args)
{
    write(LogLevel::Fatal, category, format, std::forward<Args>(args)...);
}

} // namespace orvane::log
