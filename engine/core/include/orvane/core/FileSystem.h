#pragma once

// Whole-file reads and atomic writes. A file written here is always either the
// complete old or the complete new version, also after a power loss.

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

// Writes through "<name>.tmp" beside the target, then renames it over the target.
// Missing parent folders are created. A replaced file's access rights carry over to
// its replacement; a new file gets the platform's defaults.
ORVANE_CORE_API Result<void> writeFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> data);
// The same for a file that only its owner may read or write (keys, credentials):
// written through a new owner-only temporary file beside the target (never an
// existing file or a link), then renamed over the target, whatever the target's
// rights were. The parent folder must exist.
ORVANE_CORE_API Result<void> writePrivateFileAtomic(const std::filesystem::path& file,
                                                    std::span<const std::uint8_t> data);
ORVANE_CORE_API Result<void> writeTextFileAtomic(const std::filesystem::path& file, std::string_view text);

} // namespace orvane::fs
