#pragma once

// What the asset-transfer benchmarks share: the random file they send, the bare
// peer's landing of what it receives as a plain program would write it (a new file
// made exclusively beside the target, written piece by piece, then synced, renamed
// into place and its folder synced: what the session's receiver does, without its
// checks), and the check that a file arrived whole. A failure ends the program.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

namespace orvane::bench {

inline void writeRandomFile(const std::filesystem::path& file, std::int64_t size)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> block(1 << 17); // 1 MiB
    for (std::int64_t written = 0; written < size; written += 1 << 20) {
        for (std::uint64_t& word : block) {
            word = random();
        }
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(std::min<std::int64_t>(size - written, 1 << 20)));
    }
}

// Removes the file once it is there with its size; ends the program otherwise.
inline void checkArrived(const std::filesystem::path& file, std::int64_t size)
{
    std::error_code error;
    if (static_cast<std::int64_t>(std::filesystem::file_size(file, error)) != size || error) {
        std::fprintf(stderr, "%s did not arrive whole\n", file.c_str());
        std::exit(1);
    }
    std::filesystem::remove(file, error);
}

[[noreturn]] inline void failBare(const char* step)
{
    std::fprintf(stderr, "the bare peer cannot %s: %s\n", step, std::strerror(errno));
    std::exit(1);
}

// The bare peer's landing of one file at `target`: the folder is opened at once, the
// new file by begin(), so that a caller can leave both out of its clock or not.
class BareLanding {
public:
    explicit BareLanding(const std::filesystem::path& target)
        : temporary_(target.filename().string() + ".landing"),
          name_(target.filename().string())
    {
        std::filesystem::create_directories(target.parent_path());
        folder_ = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0) {
            failBare("open the target's folder");
        }
    }
    ~BareLanding() { ::close(folder_); }
    BareLanding(const BareLanding&) = delete;
    BareLanding& operator=(const BareLanding&) = delete;

    void begin()
    {
        file_ = ::openat(folder_, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file_ < 0) {
            failBare("create its new file");
        }
    }
    void write(const char* bytes, qint64 size)
    {
        for (qint64 written = 0; written < size;) {
            const ssize_t n = ::write(file_, bytes + written, static_cast<std::size_t>(size - written));
            if (n < 0 && errno != EINTR) {
                failBare("write");
            }
            written += std::max<ssize_t>(n, 0);
        }
    }
    void finish()
    {
        if (::fsync(file_) != 0 || ::close(file_) != 0) {
            failBare("sync its new file");
        }
        if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0 || ::fsync(folder_) != 0) {
            failBare("put its new file in place");
        }
    }

private:
    std::string temporary_;
    std::string name_;
    int folder_ = -1;
    int file_ = -1;
};

} // namespace orvane::bench
