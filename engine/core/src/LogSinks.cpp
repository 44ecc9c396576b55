#include <orvane/core/LogSinks.h>

#include <fstream>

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
        impl_->stream.open(impl_->path, std::ios::out | std::ios::app);
        if (!impl_->stream) {
            // Silent for good: a logger has nowhere to report its own failure.
            impl_->failed = true;
            return;
        }
    }
    impl_->stream << formatLogLine(message) << '\n';
    if (message.level > LogLevel::Warn) {
        impl_->stream.flush();
    }
}

void FileLogSink::flush()
{
    if (impl_->stream.is_open()) {
        impl_->stream.flush();
    }
}

} // namespace orvane
