#pragma once

// Whole-file reads and atomic writes. A file written here is always either the
// complete old or the complete new version, also after a power loss. Reads take
// regular files only (a FIFO, device or socket is refused without blocking), so every
// program reads the files of a project, which come from other people, through here.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <orvane/core/Error.h>
#include <orvane/core/Export.h>

namespace orvane::fs {

// The file's bytes unchanged (no line-ending translation).
ORVANE_CORE_API Result<std::string> readTextFile(const std::filesystem::path& file);
ORVANE_CORE_API Result<std::vector<std::uint8_t>> readBinaryFile(const std::filesystem::path& file);
// The same, refusing a file larger than `maxBytes` before anything is allocated:
// "'<file>' is too large (<size> bytes, at most <maxBytes>)".
ORVANE_CORE_API Result<std::string> readTextFile(const std::filesystem::path& file, std::uint64_t maxBytes);
ORVANE_CORE_API Result<std::vector<std::uint8_t>> readBinaryFile(const std::filesystem::path& file,
                                                                 std::uint64_t maxBytes);

// A file of a project, read as the windows read one: capped like above, and refused
// with "'<file>' leads outside the project" when the file, its links followed, does
// not lie below `projectRoot` (a linked file or folder inside the project may point
// elsewhere inside it).
ORVANE_CORE_API Result<std::string> readProjectFile(const std::filesystem::path& projectRoot,
                                                    const std::filesystem::path& file, std::uint64_t maxBytes);

// Writes through "<name>.tmp" beside the target, then renames it over the target.
// Missing parent folders are created. A replaced file's access rights carry over to
// its replacement; a new file gets the platform's defaults. A link at the target is
// replaced by the new file, never written through; a FIFO, device, socket or folder
// there is refused ("'<file>' is not a regular file"). On any failure the target
// keeps its old contents and no temporary file stays behind.
ORVANE_CORE_API Result<void> writeFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> data);
// The same for a file that only its owner may read or write (keys, credentials):
// written through a new owner-only temporary file beside the target (never an
// existing file or a link), then renamed over the target, whatever the target's
// rights were. The parent folder must exist.
ORVANE_CORE_API Result<void> writePrivateFileAtomic(const std::filesystem::path& file,
                                                    std::span<const std::uint8_t> data);
ORVANE_CORE_API Result<void> writeTextFileAtomic(const std::filesystem::path& file, std::string_view text);

// A file of a project, written as the windows write one: atomically as above, to
// where `file` leads inside `projectRoot` (a link to another file of the project is
// written through to that file), refused with "'<file>' leads outside the project"
// when its links lead elsewhere.
ORVANE_CORE_API Result<void> writeProjectFile(const std::filesystem::path& projectRoot,
                                              const std::filesystem::path& file, std::string_view text);

} // namespace orvane::fs
