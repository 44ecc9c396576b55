#pragma once

// What a file was when an editor read it: which file (device and inode), its size, its
// modification time and its change time. An editor that keeps a file's contents open
// compares the stamp it took before reading with the file's stamp now before it
// writes, so a change someone else made in between (a text editor, version control, a
// sync tool) is never silently overwritten. The change time is set by the system at
// every write and no program can put it back, so a rewrite of the same size whose
// modification time was restored still shows. Taken before the read, a change during
// the read shows as a change instead of hiding one. Links are followed. Safe from any
// thread.

#include <cstdint>
#include <filesystem>

#include <orvane/core/Export.h>

namespace orvane::fs {

struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

// The file's stamp now; a missing or unreadable file gives the empty stamp.
ORVANE_CORE_API FileStamp stampOf(const std::filesystem::path& file);

} // namespace orvane::fs
