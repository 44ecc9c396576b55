#include <orvane/core/FileLock.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <orvane/core/Paths.h>
#include <orvane/core/Platform.h>

namespace orvane::fs {
namespace {

// Polled, since a blocking flock cannot be given a time limit: first often, as a
// save holds the lock for a few milliseconds, then less often.
constexpr std::chrono::milliseconds kFirstPause{1};
constexpr std::chrono::milliseconds kLongestPause{20};
// Readable by all, as a lock needs no more: every user of a shared folder can take it.
constexpr mode_t kSharedMode = 0644;
constexpr mode_t kOwnMode = 0600;
// A lock file removed between the two opens is made again; past this many tries
// someone is removing it on purpose.
constexpr int kOpenAttempts = 8;
// What a lock file's name adds to its data file's.
constexpr std::string_view kSuffix = ".lock";

// Opens the lock file `path` for reading, making it when missing: a descriptor, or
// -1 with errno set. O_NONBLOCK keeps a FIFO at the name from stalling.
int openLockFile(const std::filesystem::path& path, mode_t mode)
{
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // An existing file is opened without O_CREAT, which a system protecting
        // shared sticky folders refuses on another user's file even where it may be
        // read.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) {
            return fd;
        }
        const int made = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
        if (made >= 0 || errno != EEXIST) {
            return made;
        }
    }
    errno = ENOENT;
    return -1;
}

// What stands at a lock file's name where no lock file should (`opened`: the mode of
// what was opened there, else looked at now): empty when nothing does.
std::string whatStandsAt(const std::filesystem::path& path, std::optional<mode_t> opened)
{
    struct stat status {};
    const mode_t mode = opened ? *opened : ::lstat(path.c_str(), &status) == 0 ? status.st_mode : S_IFREG;
    if (S_ISLNK(mode)) {
        return "is a link, not a lock file";
    }
    return S_ISREG(mode) ? std::string() : "is not a regular file";
}

// A folder only this user may enter, for locks of their own.
std::optional<std::filesystem::path> ownFolder()
{
    const auto usable = [](const std::filesystem::path& folder) {
        struct stat status {};
        return folder.is_absolute() && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
               status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
    };
    if (const auto runtime = platform::environmentVariable("XDG_RUNTIME_DIR"); runtime && usable(*runtime)) {
        return std::filesystem::path(*runtime);
    }
    const std::filesystem::path locks = paths::userCacheDir() / "Locks";
    ::mkdir(locks.c_str(), 0700);
    return usable(locks) ? std::optional(locks) : std::nullopt;
}

// The lock of this user's own for the lock file `shared`, which this user may not
// open. Named by that file's device and inode, so every program of this user that
// cannot open it takes the same one.
Result<std::filesystem::path> ownLockFile(const std::filesystem::path& file, const std::filesystem::path& shared)
{
    struct stat status {};
    if (::lstat(shared.c_str(), &status) != 0) {
        // Missing: this user may not make it, nor any other file in that folder.
        return makeError("cannot lock '{}': cannot open '{}': {}", file.string(), shared.string(),
                         std::strerror(EACCES));
    }
    const std::optional<std::filesystem::path> folder = ownFolder();
    if (!folder) {
        return makeError(
            "cannot lock '{}': '{}' may not be read by this user, and there is no private folder for a lock of "
            "their own",
            file.string(), shared.string());
    }
    return *folder /
           ("orvane-" + std::to_string(status.st_dev) + "-" + std::to_string(status.st_ino) + std::string(kSuffix));
}

} // namespace

std::filesystem::path FileLock::lockFileOf(const std::filesystem::path& file)
{
    return file.string() + std::string(kSuffix);
}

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
    std::filesystem::path lockFile = lockFileOf(file);
    mode_t mode = kSharedMode;
    int fd = openLockFile(lockFile, mode);
    if (fd < 0 && errno == EACCES) {
        // Another user's lock file made unreadable (under a umask of 077): going on
        // unlocked would let this user's own programs overwrite each other's saves.
        Result<std::filesystem::path> own = ownLockFile(file, lockFile);
        if (!own) {
            return std::unexpected(own.error());
        }
        lockFile = std::move(*own);
        mode = kOwnMode;
        fd = openLockFile(lockFile, mode);
    }
    // What stands at the name is told first: "Too many levels of symbolic links" would
    // not say what to do.
    const auto refused = [&](int error, std::optional<mode_t> opened) -> Result<FileLock> {
        if (const std::string planted = whatStandsAt(lockFile, opened); !planted.empty()) {
            return makeError("cannot lock '{}': '{}' {}; remove it", file.string(), lockFile.string(), planted);
        }
        return makeError("cannot lock '{}': cannot open '{}': {}", file.string(), lockFile.string(),
                         std::strerror(error));
    };
    if (fd < 0) {
        return refused(errno, std::nullopt);
    }
    FileLock lock(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return refused(errno, std::nullopt);
    }
    if (!S_ISREG(status.st_mode)) {
        return refused(0, status.st_mode);
    }
    // The umask may have narrowed a lock file this user made, now or before.
    if (status.st_uid == ::geteuid() && (status.st_mode & mode) != mode) {
        ::fchmod(fd, mode);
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
