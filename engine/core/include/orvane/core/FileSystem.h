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
// elsewhere inside it). Checked on the file reached, not on its path: see
// ProjectFolder, which also serves many reads of one project.
ORVANE_CORE_API Result<std::string> readProjectFile(const std::filesystem::path& projectRoot,
                                                    const std::filesystem::path& file, std::uint64_t maxBytes);

// Writes a new file beside the target under a unique name (created exclusively, so a
// FIFO, link or stale file found at any name is never opened), then renames it over
// the target within the opened folder. Missing parent folders are created. A replaced
// file's access rights (its bits and access list), extended attributes, owner and
// group carry over to its replacement, as far as the
// system lets this user keep them (root keeps both; another user keeps the group when
// they belong to it, and a file that changes hands loses set-user-ID as it would on
// their write); a new file gets the platform's defaults. A link at the target is
// replaced by the new file, never written through.
// Refused without writing anything: a FIFO, device or socket at the target ("'<file>'
// is not a regular file") and a target the user may not write or whose mode has no
// write bit at all, as chmod a-w leaves it ("'<file>' is read-only"; honoured even
// for root). A write that fails names the system's reason: "failed writing '<file>':
// No space left on device" (or "File too large" past the file-size limit); a target
// whose rights cannot be read fails with "cannot keep the access rights of '<file>':
// <reason>". On any
// failure the target keeps its old contents and no temporary file stays behind.
ORVANE_CORE_API Result<void> writeFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> data);
// The same for a file that only its owner may read or write (keys, credentials): the
// new file is owner-only from its creation, whatever the target's rights were (a
// read-only target is replaced too). The parent folder must exist.
ORVANE_CORE_API Result<void> writePrivateFileAtomic(const std::filesystem::path& file,
                                                    std::span<const std::uint8_t> data);
ORVANE_CORE_API Result<void> writeTextFileAtomic(const std::filesystem::path& file, std::string_view text);

// A file of a project, written as the windows write one: atomically as above, to
// where `file` leads inside `projectRoot` (a link to another file of the project is
// written through to that file), refused with "'<file>' leads outside the project"
// when its links lead elsewhere. The folders on the way are then opened one by one
// from the project's root without following links, and the file is replaced within
// the last of them: a folder swapped for a link meanwhile fails the save ("'<folder>'
// is a link or not a folder") instead of carrying it out of the project.
// With LinkAtFile::Replace a link at `file` itself is replaced by the new file like
// writeFileAtomic does, wherever it led; only the folders must lie in the project.
enum class LinkAtFile { WriteThrough, Replace };
ORVANE_CORE_API Result<void> writeProjectFile(const std::filesystem::path& projectRoot,
                                              const std::filesystem::path& file, std::string_view text,
                                              LinkAtFile link = LinkAtFile::WriteThrough);

} // namespace orvane::fs
