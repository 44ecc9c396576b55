/*
 * Reads a file's identity, size and times with a single stat call, which follows links, so the
 * stamp describes a link's target.
 */
#include <orvane/core/FileStamp.h>

#include <sys/stat.h>

namespace orvane::fs {
namespace {

std::int64_t nanosecondsOf(const timespec& time)
{
    // Widened before multiplying: 1 s and 5 ns give 1'000'000'005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

FileStamp stampOf(const std::filesystem::path& file)
{
    struct stat status {};
    // Any failure, not only a missing file, gives the default stamp.
    if (::stat(file.c_str(), &status) != 0) {
        return {};
    }
    return FileStamp{
        .exists = true,
        .device = static_cast<std::uint64_t>(status.st_dev),
        .inode = static_cast<std::uint64_t>(status.st_ino),
        .size = static_cast<std::int64_t>(status.st_size),
        .modifiedNanoseconds = nanosecondsOf(status.st_mtim),
        .changedNanoseconds = nanosecondsOf(status.st_ctim),
    };
}

} // namespace orvane::fs
