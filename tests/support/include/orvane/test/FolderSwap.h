#pragma once

// Another program racing a writer: while a FolderSwap lives, a thread of its own
// exchanges two names atomically (renameat2 with RENAME_EXCHANGE), over and over, as a
// sync agent or a second user of a shared folder might. With a folder and a link to a
// folder outside, a writer that checks a path and then writes by path now and then
// lands outside; one that opens its folders without following links never does.
//
//   const test::FolderSwap swap(project / "Content" / "Sub", project / "Content" / "Link");
//   for (...) save(project / "Content" / "Sub" / "Level.oscene");
//   swap.stop();
//   EXPECT_GT(swap.swaps(), 0);
//
// Linux only. Both names must exist in the same file system; which of the two holds
// the folder after stop() is left to chance (realPath says).

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvane::test {

class FolderSwap {
public:
    FolderSwap(std::filesystem::path folder, std::filesystem::path link)
        : folder_(std::move(folder)),
          link_(std::move(link)),
          thread_([this] { run(); })
    {
    }
    FolderSwap(const FolderSwap&) = delete;
    FolderSwap& operator=(const FolderSwap&) = delete;
    ~FolderSwap() { stop(); }

    // Ends the swapping and waits for the thread.
    void stop()
    {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // How many exchanges succeeded.
    int swaps() const { return swaps_.load(); }

    // Where the real folder stands now (call after stop()).
    const std::filesystem::path& realPath() const { return std::filesystem::is_symlink(folder_) ? link_ : folder_; }

private:
    void run()
    {
        while (!stopping_) {
            if (::syscall(SYS_renameat2, AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) == 0) {
                ++swaps_;
            }
        }
    }

    std::filesystem::path folder_;
    std::filesystem::path link_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> swaps_{0};
    std::thread thread_;
};

} // namespace orvane::test
