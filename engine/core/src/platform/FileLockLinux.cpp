#include <orvane/core/FileLock.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::fs {
namespace {

// Polled, since a blocking flock cannot be given a time limit: first often, as a
// save holds the lock for a few milliseconds, then less often.
constexpr std::chrono::milliseconds kFirstPause{1};
constexpr std::chrono::milliseconds kLongestPause{20};

} // namespace

FileLock::FileLock(int handle) : handle_(handle) {}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    std::swap(handle_, other.handle_);
    return *this;
}

FileLock::~FileLock()
{
    if (handle_ >= 0) {
        ::close(handle_);
    }
}

Result<FileLock> FileLock::acquire(const std::filesystem::path& file, std::chrono::milliseconds wait)
{
    const std::filesystem::path lockFile = file.string() + ".lock";
    // Read access is all flock needs, so a lock file another user made (and left
    // readable) serves everyone; O_NONBLOCK keeps a FIFO at the name from stalling.
    const int fd = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES) {
        // A lock file another user left unreadable (made under a umask of 077), or a
        // folder where this user may make none, must not stop this user's saves for
        // good: they go on unlocked, as before locks, and fail with their own reason.
        return FileLock(-1);
    }
    if (fd < 0) {
        return makeError("cannot lock '{}': {}", file.string(), std::strerror(errno));
    }
    FileLock lock(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return makeError("cannot lock '{}': '{}' is not a regular file", file.string(), lockFile.string());
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause = kFirstPause;
    for (;;) {
        // A file system without locks (an NFS mount without its lock service) keeps
        // the saves working as they did before locks, rather than refusing them all.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno == ENOLCK || errno == EOPNOTSUPP) {
            return lock;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return makeError("cannot lock '{}': {}", file.string(), std::strerror(errno));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return makeError("'{}' is being saved by another program (its lock '{}' was not released within {} s)",
                             file.string(), lockFile.string(),
                             std::chrono::duration_cast<std::chrono::duration<double>>(wait).count());
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, kLongestPause);
    }
}

} // namespace orvane::fs
