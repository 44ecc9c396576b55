#pragma once

// A file written piece by piece (a download, a stream of saved data) that replaces
// its target in a ConfinedFolder only once it is complete: ConfinedFolder::beginReplace
// makes one. The pieces go to a new file beside the target under a unique name;
// commit makes it durable, gives it the replaced file's owner, group and rights (as
// ConfinedFolder::replaceFile does) and renames it over the target, which until then
// keeps its old contents. Dropped before commit, or after any failure, the new file
// is removed.
//
// Owns an open handle of its folder, so it may outlive the ConfinedFolder it came
// from. Movable, not copyable; one thread at a time.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>

#include <orvane/core/Error.h>
#include <orvane/core/Export.h>

namespace orvane::fs {

class ORVANE_CORE_API PendingReplacement {
public:
    PendingReplacement(PendingReplacement&& other) noexcept;
    PendingReplacement& operator=(PendingReplacement&& other) noexcept;
    PendingReplacement(const PendingReplacement&) = delete;
    PendingReplacement& operator=(const PendingReplacement&) = delete;
    // Removes the new file unless it was committed.
    ~PendingReplacement();

    // Appends `data`. Error: "failed writing '<file>': <reason>" (a full disk, a
    // file-size limit); the replacement is then over and its new file gone.
    Result<void> write(std::span<const std::byte> data);

    // Replaces the target with what was written. Errors: "'<file>' is not a regular
    // file" and "'<file>' is read-only" when the target became one meanwhile,
    // "failed writing '<file>': <reason>", "cannot keep the access rights of
    // '<file>': <reason>", "cannot replace '<file>'"; the target
    // then keeps its old contents. A second commit, or a commit after a failure, fails.
    Result<void> commit();

    // The target, for messages.
    const std::filesystem::path& path() const;

    // Puts the new file in place only where nothing stands at the target, not even a
    // link: otherwise "'<file>' already exists" (also for an entry made meanwhile) and
    // the new file is removed. Other errors as commit's.
    Result<void> commitNew();
    // True once commitNew has failed for an entry standing at the target, so that
    // a caller keeping what stands there can tell that case from a failed write.
    bool targetTaken() const;

private:
    friend class ConfinedFolder;
    struct Impl;
    explicit PendingReplacement(std::unique_ptr<Impl> impl);
    Result<void> finish(bool keepTarget);

    std::unique_ptr<Impl> impl_;
};

} // namespace orvane::fs
