#pragma once

// Replacing a file so that it survives a power loss and nothing found at a name can
// redirect or stall it: the part of the atomic write that needs the operating
// system's own calls. Everything happens relative to an open folder, so a folder
// swapped for a link after it was opened cannot carry the write elsewhere.

#include <cstddef>
#include <span>
#include <string>

namespace orvane::platform {

// The access rights the new file gets.
enum class NewFileRights {
    // The replaced regular file's bits exactly, or the defaults for a new file (0666
    // less the umask). A target that may not be written (its mode has no write bit at
    // all, or the system refuses the user write access) is refused.
    LikeTarget,
    // Only the owner may read or write it, from its creation on, whatever was there.
    OwnerOnly,
};

// The step that failed, or Done.
enum class ReplaceStep { Done, NotRegular, ReadOnly, Create, Write, Rename };

struct ReplaceOutcome {
    ReplaceStep step = ReplaceStep::Done;
    // The system's error number for Create, Write and Rename.
    int error = 0;
};

// Replaces the entry `name` of the open folder `folder` with a file holding exactly
// `data`. The bytes go to a new file made beside it under a unique name (created
// exclusively, so no FIFO, link or stale file found there is ever opened), are
// written through to the disk, and the file is renamed over `name`: a link there is
// replaced, not written through. A FIFO, device or socket at `name` is refused
// (NotRegular) before anything is created; a folder there fails the rename. On any
// failure `name` keeps its old contents and the new file is removed.
ReplaceOutcome replaceInFolder(int folder, const std::string& name, std::span<const std::byte> data,
                               NewFileRights rights);

} // namespace orvane::platform
