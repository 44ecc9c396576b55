/*
 * Writes each log message to standard error as one line, coloured by level with a terminal escape
 * sequence.
 */
#include <orvane/core/LogSinks.h>

#include <cstdio>

namespace orvane {
namespace {

const char* colourPrefix(LogLevel level)
{
    switch (level) {
    case LogLevel::Trace: return "\x1b[90m";
    case LogLevel::Debug: return "\x1b[36m";
    case LogLevel::Info: return "\x1b[0m";
    case LogLevel::Warn: return "\x1b[33m";
    case LogLevel::Error: return "\x1b[31m";
    case LogLevel::Fatal: return "\x1b[1;41m";
    }
    return "";
}

} // namespace

void ConsoleLogSink::write(const LogMessage& message)
{
    // The reset comes before the newline so the colour does not run into later output.
    std::fprintf(stderr, "%s%s\x1b[0m\n", colourPrefix(message.level), formatLogLine(message).c_str());
}

void ConsoleLogSink::flush()
{
    std::fflush(stderr);
}

} // namespace orvane
