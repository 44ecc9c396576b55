#pragma once

// Unpacking a downloaded package (a zip file) into a staging folder. The archive is
// outside input: before anything is written, a checking pass refuses archives with
// more entries or more uncompressed bytes than the limits allow, entry names that
// could leave the target folder (isSafeEntryName), encrypted entries, compression
// methods other than stored and deflate, and links that are malformed or point
// upwards. Files are then streamed to disk and never grow past the size their entry
// announces; nothing already in the target folder can redirect a write, and no
// file gains write permission for group or others. Links are never created as such:
// each becomes a copy of its target once the target is a regular file inside the
// target folder (up to kMaxLinkDepth links deep); the rest are logged ("Launcher",
// warn) and skipped. Copies made for links count against maxTotalBytes too.
//
// On failure the error names the first problem; files already written stay where
// they are (the caller removes the staging folder). Touches nothing but the archive
// and the target folder, so it may run on any thread.

#include <cstdint>

#include <QString>

#include <orvane/core/Error.h>
#include <orvane/core/FunctionRef.h>
#include <orvane/launcher/Export.h>

namespace orvane::launcher {

struct ExtractLimits {
    std::uint64_t maxTotalBytes = 0; // ceiling of the summed uncompressed sizes
    std::uint32_t maxEntries = 0;    // ceiling of the number of entries
};

// What the installer allows an editor or build-support package.
inline constexpr ExtractLimits kPackageExtractLimits{8ull * 1024 * 1024 * 1024, 200000};

// How deep chains of links (a link to a link) are followed.
inline constexpr int kMaxLinkDepth = 8;

struct ExtractStats {
    std::uint32_t files = 0;       // regular files written
    std::uint32_t directories = 0; // folder entries created
    std::uint32_t links = 0;       // links materialised as copies
    std::uint64_t bytes = 0;       // bytes written for regular files
};

ORVANE_LAUNCHER_API Result<ExtractStats> extractZip(const QString& zipPath, const QString& targetDir,
                                                     const ExtractLimits& limits);

// The same, calling `written` with the full path (below the target folder's
// canonical path) and the size of every regular file once it is written whole and
// closed, copies made for links included, in the order they are written; a path
// may come again when a later entry replaces its file.
ORVANE_LAUNCHER_API Result<ExtractStats> extractZip(const QString& zipPath, const QString& targetDir,
                                                     const ExtractLimits& limits,
                                                     FunctionRef<void(const QString&, std::uint64_t)> written);

} // namespace orvane::launcher
