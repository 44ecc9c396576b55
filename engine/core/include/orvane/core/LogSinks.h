#pragma once

// The two sinks of the core library: coloured lines on standard error, and plain
// lines appended to a file.

#include <memory>
#include <string>

#include <orvane/core/Export.h>
#include <orvane/core/Logger.h>

namespace orvane {

class ORVANE_CORE_API ConsoleLogSink final : public LogSink {
public:
    void write(const LogMessage& message) override;
    void flush() override;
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
