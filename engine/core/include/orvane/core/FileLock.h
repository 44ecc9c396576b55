#pragma once

// Serialises the read-modify-write of a file that several programs share (the
// recent-projects list of the hub and every editor, a project's descriptor saved from
// the hub and an editor at once): an advisory lock on a lock file beside it,
// "<file>.lock", held from the re-read of the file to the rename of its replacement.
// The data file itself is never locked, since every save replaces it by a rename.
// Only programs that take the lock are kept out; they wait for each other.
//
// The lock file is made when missing, readable by everyone whatever the umask (a
// read descriptor is all a lock needs, so every user of a shared project can take
// it), and stays in place; a link at its name is never followed, and anything but a
// regular file there is refused with the advice to remove it. Where this user may
// not open the lock file (another user made it unreadable), the lock is taken on a
// file of this user's own instead, named by the lock file's device and inode in
// this user's private folder ($XDG_RUNTIME_DIR, else "Locks" in the user's cache
// folder), so this user's programs still wait for each other; with no such folder
// the save fails with the reason. The wait is bounded: a lock held by a stuck
// process fails the save with a reason instead of hanging it. On a file system that
// offers no locks at all the lock counts as taken, so saves there work as they would
// without it. The lock goes with the object (also when the process ends). Movable,
// not copyable; a process may hold locks on several files, but must not take the
// same file's lock twice at once (the second waits for the first).

#include <chrono>
#include <filesystem>

#include <orvane/core/Error.h>
#include <orvane/core/Export.h>

namespace orvane::fs {

class ORVANE_CORE_API FileLock {
public:
    // How long a save waits for another program's save of the same file by default.
    static constexpr std::chrono::milliseconds kDefaultWait{5000};

    // The lock file a lock on `file` takes: "<file>.lock" beside it. The name stays
    // as it is, so programs of every version that lock `file` keep out each other.
    // Many a user's own file has such a name too (a sound "door" beside "door.lock"):
    // the name alone does not make a file a lock file, only its data file does.
    static std::filesystem::path lockFileOf(const std::filesystem::path& file);

    // Takes the lock of `file`, waiting up to `wait` for another holder. Errors:
    // "cannot lock '<file>': '<file>.lock' is a link, not a lock file; remove it"
    // (also "... is not a regular file; remove it"), "cannot lock '<file>': cannot
    // open '<lock file>': <reason>", "cannot lock '<file>': '<file>.lock' may not be
    // read by this user, and there is no private folder for a lock of their own",
    // "'<file>' is being saved by another program (its lock '<lock file>' was not
    // released within <seconds> s)".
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
