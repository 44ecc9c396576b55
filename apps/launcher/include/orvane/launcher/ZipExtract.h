#pragma once

// Unpacking a downloaded package (a zip file) into a staging folder. The archive is
// outside input: before anything is written, a checking pass refuses archives with
// more entries or more uncompressed bytes than the limits allow, entry names that
// could leave the target folder (isSafeEntryName), encrypted entries, compression
// methods other than stored and deflate, and links that are malformed or point
// upwards. The folders are then created in package order, and the files streamed to
// disk, several at once on the job system when there is enough to write (entries of
// one path one after the other, in package order, so the last one's content stays);
// no file grows past the size its entry announces, nothing already in the target
// folder can redirect a write, and no file gains write permission for group or
// others. Links are never created as such:
// each becomes a copy of its target once the target is a regular file inside the
// target folder (up to kMaxLinkDepth links deep); the rest are logged ("Launcher",
// warn) and skipped. Copies made for links count against maxTotalBytes too.
//
// On failure the error names the first problem; files already written stay where
// they are (the caller removes the staging folder). Touches nothing but the archive
// and the target folder, so it may run on any thread.

#include <cstdint>

#include <QByteArray>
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

// The same, hashing every regular file as it is written and calling `written`, on
// the calling thread once the files are written, with each file's full path (below
// the target folder's canonical path), size and SHA-256 (64 lower-case hexadecimal
// digits), in package order, then with the copies made for links, in the order
// they are made and with no hash. A path may come again when a later entry or a
// link's copy replaces its file: its last call is its content's.
ORVANE_LAUNCHER_API Result<ExtractStats>
extractZip(const QString& zipPath, const QString& targetDir, const ExtractLimits& limits,
           FunctionRef<void(const QString&, std::uint64_t, const QByteArray&)> written);

} // namespace orvane::launcher
