/*
 * Writes formatted log lines to a file or to standard error. The file sink opens its file on the
 * first write and gives up for good if that fails; the console sink decides on colour once, when
 * constructed. Neither sink locks anything itself: Logger calls both under its own lock.
 */
#include <orvane/core/LogSinks.h>

#include <cstdio>
#include <fstream>

#include <orvane/core/Platform.h>

namespace orvane {

struct FileLogSink::Impl {
    std::string path;
    std::ofstream stream;
    bool failed = false;
};

FileLogSink::FileLogSink(std::string path) : impl_(std::make_unique<Impl>())
{
    impl_->path = std::move(path);
}

FileLogSink::~FileLogSink() = default;

void FileLogSink::write(const LogMessage& message)
{
    if (impl_->failed) {
        return;
    }
    if (!impl_->stream.is_open()) {
        // Append mode keeps the lines of earlier runs.
        impl_->stream.open(impl_->path, std::ios::out | std::ios::app);
        if (!impl_->stream) {
            // Silent for good: a logger has nowhere to report its own failure.
            impl_->failed = true;
            return;
        }
    }
    impl_->stream << formatLogLine(message) << '\n';
    // Lines ranked above Warn reach the file at once, so they survive a crash that follows; lower
    // levels may wait in the stream's buffer. This relies on the enumerators being ordered by
    // severity.
    if (message.level > LogLevel::Warn) {
        impl_->stream.flush();
    }
}

void FileLogSink::flush()
{
    // Before the first write there is no open stream and nothing to flush.
    if (impl_->stream.is_open()) {
        impl_->stream.flush();
    }
}

namespace {

const char* colourPrefix(LogLevel level)
{
    switch (level) {
    case LogLevel::Trace:
        return "\x1b[90m";
    case LogLevel::Debug:
        return "\x1b[36m";
    case LogLevel::Info:
        return "\x1b[0m";
    case LogLevel::Warn:
        return "\x1b[33m";
    case LogLevel::Error:
        return "\x1b[31m";
    case LogLevel::Fatal:
        return "\x1b[1;41m";
    }
    return "";
}

// Colour for people at a terminal; see https://no-color.org for the variable.
bool consoleWantsColour()
{
    const std::optional<std::string> noColour = platform::environmentVariable("NO_COLOR");
    // An empty NO_COLOR counts as unset. Output redirected to a file gets no escape sequences.
    return platform::standardErrorIsTerminal() && (!noColour || noColour->empty());
}

} // namespace

ConsoleLogSink::ConsoleLogSink() : colour_(consoleWantsColour()) {}

void ConsoleLogSink::write(const LogMessage& message)
{
    if (colour_) {
        // The reset comes before the newline so that colour does not run into the next line. The
        // message is passed as an argument, so percent signs in it are printed as they stand.
        std::fprintf(stderr, "%s%s\x1b[0m\n", colourPrefix(message.level), formatLogLine(message).c_str());
    } else {
        std::fprintf(stderr, "%s\n", formatLogLine(message).c_str());
    }
}

void ConsoleLogSink::flush()
{
    std::fflush(stderr);
}

} // namespace orvane
