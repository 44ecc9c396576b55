#pragma once

// Records the log messages written while the object lives, so a test can check
// what was logged. Messages from every thread are kept, in the logger's order.

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <orvane/core/Logger.h>

namespace orvane::test {

class LogCapture {
public:
    LogCapture() { Logger::instance().addSink(sink_); }
    ~LogCapture() { Logger::instance().removeSink(sink_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogMessage> messages() const
    {
        const std::lock_guard lock(sink_->mutex);
        return sink_->messages;
    }

    // How many messages of this level and category were logged.
    std::size_t count(LogLevel level, std::string_view category) const
    {
        const auto all = messages();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const LogMessage& message) {
            return message.level == level && message.category == category;
        }));
    }

    // The texts of the messages of this level, in order.
    std::vector<std::string> texts(LogLevel level) const { return textsWhere(level, {}); }

    // The texts of the messages of this level and category, in order.
    std::vector<std::string> texts(LogLevel level, std::string_view category) const
    {
        return textsWhere(level, category);
    }

private:
    // An empty category matches every category.
    std::vector<std::string> textsWhere(LogLevel level, std::string_view category) const
    {
        std::vector<std::string> result;
        for (const LogMessage& message : messages()) {
            if (message.level == level && (category.empty() || message.category == category)) {
                result.push_back(message.text);
            }
        }
        return result;
    }

    struct Sink : LogSink {
        void write(const LogMessage& message) override
        {
            const std::lock_guard lock(mutex);
            messages.push_back(message);
        }
        mutable std::mutex mutex;
        std::vector<LogMessage> messages;
    };

    std::shared_ptr<Sink> sink_ = std::make_shared<Sink>();
};

} // namespace orvane::test
