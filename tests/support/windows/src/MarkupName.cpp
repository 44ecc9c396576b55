#include <orvane/test/MarkupName.h>

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orvane/test/Fifo.h>

namespace orvane::test {

MarkupName::MarkupName()
{
    const std::filesystem::path fifo = folder_ / "picture";
    EXPECT_TRUE(makeFifo(fifo));
    // A path-only descriptor reads nothing: the FIFO has no reader until someone
    // opens the path the name gives.
    descriptor_ = ::open(fifo.c_str(), O_PATH | O_CLOEXEC);
    EXPECT_GE(descriptor_, 0);
    text_ = QStringLiteral("<b>R&amp;D <img src=\"&#47;proc&#47;self&#47;fd&#47;%1\">").arg(descriptor_);
    freer_ = std::thread([this, fifo] {
        while (!stop_) {
            // Nobody else writes here: this open succeeds only while a reader waits.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                opened_ = true;
                ::close(writer);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

MarkupName::~MarkupName()
{
    stop_ = true;
    freer_.join();
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

} // namespace orvane::test
