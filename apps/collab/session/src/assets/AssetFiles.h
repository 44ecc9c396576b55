#pragma once

// The file-system side of asset transfers, below a project folder that the local user
// chose (so the folder itself may be reached through a link). Every path passed here
// has passed isSafeAssetPath. From "<root>/Content" down, each existing component
// must be a real folder or file: a symbolic link there (say Content/x pointing at the
// home folder) would let a peer read or write outside the project, so every component
// is opened relative to its parent with O_NOFOLLOW and checked on the open descriptor.
// Opens never block on a FIFO, and files are written only by the engine's replace
// routine.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>

#include <QFile>
#include <QString>

#include <orvane/core/PendingReplacement.h>

namespace orvane::collab {

// A regular file open for reading and its size, or null when the path is missing,
// goes through a link, is not a regular file, is larger than the largest asset or
// cannot be opened.
struct AssetSource {
    std::unique_ptr<QFile> file;
    std::uint64_t size = 0;
};
AssetSource openAssetForReading(const QString& root, const QString& path);

// Begins the file `path`: its missing folders are created, every folder is opened
// from the root without following links, and the bytes go to a new file beside the
// target under a unique hidden name that starts with kDownloadPrefix (the engine's
// replace routine, so nothing found at any fixed name is opened, truncated or written
// through). The caller writes the pieces, then puts the file in place with
// commitNew, which keeps anything that stands at the target by then; dropping it
// removes the new file. Errors: "cannot create folder" (also for a folder that is a
// link or not a folder) or the writer's text
// ("'<file>' is not a regular file" for a FIFO or device at the target, …).
std::expected<fs::PendingReplacement, QString> beginAssetFile(const QString& root, const QString& path);

// Removes what ended processes left of their downloads below "<root>/Content":
// regular files named as beginAssetFile names them (kDownloadPrefix, a name, "." and
// six letters or digits) that nothing has written to for `unused`, so a download
// another process is making right now stays. Every other file stays, whatever its
// name: the user's "level.tmp.backup" is theirs. Folders are walked from the root
// without following links, at most kLeftoverDepth deep, without recursion. Returns
// how many files went.
inline constexpr int kLeftoverDepth = 64;
int removeLeftoverDownloads(const QString& root, std::chrono::seconds unused);

} // namespace orvane::collab
