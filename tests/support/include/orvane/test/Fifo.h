#pragma once

// A FIFO (named pipe) for tests of readers and writers that must refuse anything but
// regular files, and time limits that turn code stuck on one into a failed test
// instead of a hung one: finishesWithin for work that may run on a thread of its own,
// FifoWatchdog for work that must stay on the main thread (windows).

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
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

// Frees whatever gets stuck in the FIFO at `fifo` (the calling thread, or a program it
// started) once `limit` has passed, and tells whether anything was: from then on,
// until it is destroyed, it opens the FIFO for writing and closes it again when a
// reader waits there (the reader sees the end of the data), and opens it for reading
// and drains it while a writer is there (the writer can finish). freed() is true once
// it found someone in the FIFO, which means the code under test opened it; code that
// is merely slow never makes it true.
class FifoWatchdog {
public:
    FifoWatchdog(std::filesystem::path fifo, std::chrono::milliseconds limit)
        : thread_([this, fifo = std::move(fifo), limit] { watch(fifo, limit); })
    {
    }
    ~FifoWatchdog()
    {
        stop_ = true;
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool freed() const { return freed_; }

private:
    void watch(const std::filesystem::path& fifo, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        int reader = -1;
        while (!stop_) {
            if (reader < 0) {
                // Without a reader of ours, only someone else's makes this open succeed.
                const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) {
                    freed_ = true;
                    ::close(writer);
                }
                reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            }
            char drained[4096];
            ssize_t got = 0;
            while (reader >= 0 && (got = ::read(reader, drained, sizeof drained)) > 0) {
                freed_ = true;
            }
            if (reader >= 0 && got < 0 && errno == EAGAIN) {
                freed_ = true; // a writer is there, with nothing written yet: stay for it
            } else if (reader >= 0 && !freed_) {
                ::close(reader); // no writer: look for a waiting reader again
                reader = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (reader >= 0) {
            ::close(reader);
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<bool> freed_{false};
    std::thread thread_;
};

} // namespace orvane::test
