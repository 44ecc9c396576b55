#pragma once

// The file-system side of asset transfers, below a project folder that the local user
// chose (so the folder itself may be reached through a link). Every path passed here
// has passed isSafeAssetPath. From "<root>/Content" down, each existing component
// must be a real folder or file: a symbolic link there (say Content/x pointing at the
// home folder) would let a peer read or write outside the project, so every component
// is opened relative to its parent with O_NOFOLLOW and checked on the open descriptor.
// Opens never block on a FIFO.

#include <cstdint>
#include <expected>
#include <memory>

#include <QFile>
#include <QString>

namespace orvane::collab {

// A regular file open for reading and its size, or null when the path is missing,
// goes through a link, is not a regular file, is larger than the largest asset or
// cannot be opened.
struct AssetSource {
    std::unique_ptr<QFile> file;
    std::uint64_t size = 0;
};
AssetSource openAssetForReading(const QString& root, const QString& path);

// Creates the missing folders of `path` and opens "<path>.part" for writing,
// truncated. Errors: "cannot create folder" (also for a folder that is a link or not
// a folder) or the system's text for a failed open.
std::expected<std::unique_ptr<QFile>, QString> createPartFile(const QString& root, const QString& path);

// Moves the finished "<path>.part" to `path` when nothing stands there; otherwise, or
// when the move fails, removes "<path>.part" and keeps what is there.
void finishPartFile(const QString& root, const QString& path);

// Removes "<path>.part" if it is there.
void removePartFile(const QString& root, const QString& path);

} // namespace orvane::collab
