/*
 * A LogRecorder registers a sink with the global Logger for as long as it lives. The logger writes
 * into the sink and texts() reads from it, and both take the sink's mutex, so logging from another
 * thread cannot disturb a read.
 */
#pragma once

// Records what the device layer logs during a test.

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <orvane/core/Logger.h>

namespace orvane::rhi::test {

class LogRecorder {
public:
    LogRecorder()
        : sink_(std::make_shared<Sink>())
    {
        Logger::instance().addSink(sink_);
    }
    ~LogRecorder() { Logger::instance().removeSink(sink_); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // The texts logged on "Vulkan" at `level`, in order.
    std::vector<std::string> texts(LogLevel level) const
    {
        std::lock_guard lock(sink_->mutex);
        std::vector<std::string> out;
        for (const auto& message : sink_->messages) {
            if (message.level == level && message.category == "Vulkan") {
                out.push_back(message.text);
            }
        }
        return out;
    }

private:
    // Keeps messages of every level and category; the filter is applied only when texts() is
    // called.
    struct Sink final : LogSink {
        void write(const LogMessage& message) override
        {
            std::lock_guard lock(mutex);
            messages.push_back(message);
        }
        std::mutex mutex;
        std::vector<LogMessage> messages;
    };
    // Kept so that the destructor can remove the same sink that the constructor added.
    std::shared_ptr<Sink> sink_;
};

} // namespace orvane::rhi::test
