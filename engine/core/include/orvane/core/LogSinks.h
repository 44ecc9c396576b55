#pragma once

// The two sinks of the core library: lines on standard error, and plain lines
// appended to a file.

#include <memory>
#include <string>

#include <orvane/core/Export.h>
#include <orvane/core/Logger.h>

namespace orvane {

// Colours its lines by level only when standard error is a terminal and NO_COLOR is
// unset or empty (decided once, at construction): captured logs and pipes get plain
// lines.
class ORVANE_CORE_API ConsoleLogSink final : public LogSink {
public:
    ConsoleLogSink();

    void write(const LogMessage& message) override;
    void flush() override;

private:
    bool colour_;
};

// Opens its file for appending on the first write. If that open fails the sink
// stays silent for the rest of its life. Error and Fatal lines are flushed at once.
class ORVANE_CORE_API FileLogSink final : public LogSink {
public:
    explicit FileLogSink(std::string path);
    ~FileLogSink() override;

    void write(const LogMessage& message) override;
    void flush() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane
