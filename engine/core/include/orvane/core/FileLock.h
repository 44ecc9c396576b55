#pragma once

// Serialises the read-modify-write of a file that several programs share (the
// recent-projects list of the hub and every editor, a project's descriptor saved from
// the hub and an editor at once): an advisory lock on a lock file beside it,
// "<file>.lock", held from the re-read of the file to the rename of its replacement.
// The data file itself is never locked, since every save replaces it by a rename.
// Only programs that take the lock are kept out; they wait for each other.
//
// The lock file is made when missing (a link at its name is never followed, and
// anything but a regular file there is refused) and stays in place. The wait is
// bounded: a lock held by a stuck process fails the save with a reason instead of
// hanging it. On a file system that offers no locks at all, and where this user may
// not open the lock file (another user's, made unreadable), the lock counts as taken,
// so saves there work as they would without it. The lock goes with the object (also
// when the process ends). Movable, not copyable; a process may hold locks on several
// files, but must not take the same file's lock twice at once (the second waits for
// the first).

#include <chrono>
#include <filesystem>

#include <orvane/core/Error.h>
#include <orvane/core/Export.h>

namespace orvane::fs {

class ORVANE_CORE_API FileLock {
public:
    // How long a save waits for another program's save of the same file by default.
    static constexpr std::chrono::milliseconds kDefaultWait{5000};

    // Takes the lock of `file`, waiting up to `wait` for another holder. Errors:
    // "cannot lock '<file>': <reason>" (the lock file cannot be made or opened, is a
    // link or is no regular file), "'<file>' is being saved by another program (its
    // lock '<file>.lock' was not released within <seconds> s)".
    static Result<FileLock> acquire(const std::filesystem::path& file, std::chrono::milliseconds wait = kDefaultWait);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Releases the lock.
    ~FileLock();

private:
    explicit FileLock(int handle);

    int handle_ = -1;
};

} // namespace orvane::fs
