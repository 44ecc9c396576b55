#pragma once

// A FIFO (named pipe) for tests of readers that must refuse anything but regular
// files, and a time limit that turns a reader stuck on one into a failed test
// instead of a hung one.

#include <chrono>
#include <filesystem>
#include <future>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::test {

// Creates a FIFO at `file`; false when the system refuses.
inline bool makeFifo(const std::filesystem::path& file)
{
    return ::mkfifo(file.c_str(), 0600) == 0;
}

// Runs `work` on a thread of its own and waits up to `limit` for it. When the time
// runs out, the FIFO is opened for writing and closed again, as often as it takes,
// so a reader blocked on it sees the end of the data and the thread can be joined;
// the answer is then false.
template <typename Work>
bool finishesWithin(std::chrono::milliseconds limit, const std::filesystem::path& fifo, Work&& work)
{
    auto done = std::async(std::launch::async, std::forward<Work>(work));
    if (done.wait_for(limit) == std::future_status::ready) {
        done.get();
        return true;
    }
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
        }
    }
    done.get();
    return false;
}

} // namespace orvane::test
