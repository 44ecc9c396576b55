#pragma once

// Replacing a file so that it survives a power loss and nothing found at a name can
// redirect or stall it: the part of the atomic write that needs the operating
// system's own calls. Everything happens relative to an open folder, so a folder
// swapped for a link after it was opened cannot carry the write elsewhere.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace orvane::platform {

// The access rights the new file gets.
enum class NewFileRights {
    // The replaced regular file's bits, owner, group, access list and extended
    // attributes, or the defaults for a new file (0666 less the umask, the process's
    // owner). A target that may not be written (its mode has no write bit at all, or
    // the system refuses the user write access) is refused, and one whose rights
    // cannot be read or kept fails (KeepRights). Where the owner cannot be kept (a
    // user saving someone else's group-writable file), the set-user-ID and
    // set-group-ID bits are dropped as the system drops them when another user writes
    // a file, and an access list gives the former owner and group their own entries.
    LikeTarget,
    // Only the owner may read or write it, from its creation on, whatever was there.
    OwnerOnly,
};

// What a commit does with an entry standing at the target's name.
enum class AtTarget {
    Replace,
    // Nothing is replaced, not even a link: the commit fails (Rename, EEXIST), also for
    // an entry made while the file was written.
    Keep,
};

// The step that failed, or Done.
enum class ReplaceStep { Done, NotRegular, ReadOnly, Create, Write, KeepRights, Rename };

struct ReplaceOutcome {
    ReplaceStep step = ReplaceStep::Done;
    // The system's error number for Create, Write and Rename.
    int error = 0;

    bool done() const { return step == ReplaceStep::Done; }
};

// A replacement under way: a new file beside the entry `name` of an open folder,
// made under a unique name (created exclusively, so no FIFO, link or stale file found
// there is ever opened), filled piece by piece, then written through to the disk and
// renamed over `name` by commit: a link there is replaced, not written through. A
// FIFO, device or socket at `name` is refused (NotRegular) before anything is
// created, and again at commit; a folder there fails the rename. On any failure, and
// when the object goes before commit, `name` keeps its old contents and the new file
// is removed. Borrows the folder's descriptor: the folder must stay open meanwhile.
class Replacement {
public:
    Replacement() = default;
    Replacement(Replacement&& other) noexcept;
    Replacement& operator=(Replacement&& other) noexcept;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement();

    // Checks what stands at `name` and creates the new file, named "<name>.tmp." or,
    // with a prefix, "<prefix><name>." and six letters or digits (the name cut so that
    // the whole stays within the system's limit).
    ReplaceOutcome begin(int folder, std::string name, NewFileRights rights, std::string_view prefix = {});
    // Appends `data` to the new file. After a failure the replacement is over.
    ReplaceOutcome write(std::span<const std::byte> data);
    // Gives the new file its owner and rights, syncs it and renames it over `name`.
    ReplaceOutcome commit(AtTarget atTarget = AtTarget::Replace);

private:
    ReplaceOutcome fail(ReplaceStep step, int error);
    void discard();

    int folder_ = -1; // borrowed
    int fd_ = -1;
    std::string name_;
    std::string temporary_;
    NewFileRights rights_ = NewFileRights::LikeTarget;
};

// Renames `from` in `fromFolder` to `to` in `toFolder` unless an entry (a link
// included) stands at `to`: 0, or the system's error number (EEXIST for a taken
// name). Where the file system cannot rename without replacing, a regular file is
// linked at `to` and unlinked from `from` instead.
int renameWithoutReplacing(int fromFolder, const std::string& from, int toFolder, const std::string& to);

// Replaces the entry `name` of the open folder `folder` with a file holding exactly
// `data`: a Replacement begun, written once and committed.
ReplaceOutcome replaceInFolder(int folder, const std::string& name, std::span<const std::byte> data,
                               NewFileRights rights);

} // namespace orvane::platform
