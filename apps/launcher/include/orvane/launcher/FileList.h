#pragma once

// File lists: every file and link of an editor installation, by relative path. The
// release host publishes one per release and package; the installer writes one
// into every installed editor folder ("orvane-files.json") and compares them for
// delta updates. The document is the JSON object
//   {"files": [...], "format": "orvane.files", "version": 1}
// whose entries are {"mode", "path", "sha256", "size"} for a file and
// {"link", "path"} for a link. Lists read from outside are checked whole: every
// path and link target must pass isSafeEntryName, every file needs a size of at
// most kMaxListedFileSize and a SHA-256 in lower-case hexadecimal, and a list holds
// at most kMaxFileListEntries entries. No function here throws; all are reentrant.

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <orvane/core/Error.h>
#include <orvane/launcher/Export.h>
#include <orvane/launcher/FileEntry.h>

namespace orvane::launcher {

inline constexpr std::size_t kMaxFileListEntries = 200000;
inline constexpr std::uint64_t kMaxListedFileSize = 4ull * 1024 * 1024 * 1024;

// Lists and hashes every file and link below `folder`, in the order of the walk.
// Links to folders are neither followed nor listed; links whose target, relative to
// their own folder, is not a safe name are left out silently; so are FIFOs, sockets
// and devices. At the top level, the install record ("orvane-install.json" and
// every name beginning with it) and "orvane-files.json" are left out. Fails with
// "cannot read {}" or "cannot hash {}" and the file's full path.
ORVANE_LAUNCHER_API Result<std::vector<FileEntry>> scanFolder(const QString& folder);

// The same, taking the hash of each file whose full path (the folder's path joined
// with the file's) `known` holds from there instead of reading the file: for a
// folder whose files were hashed as they were written.
ORVANE_LAUNCHER_API Result<std::vector<FileEntry>> scanFolder(const QString& folder,
                                                              const QHash<QString, QByteArray>& known);

// Reads a document; fails at its first error with "not a Orvane file list",
// "file list has no files", "file list entry is not an object",
// "unsafe path in file list: '{}'", "link '{}' points outside the package" or
// "file list entry '{}' needs a size and sha256". A member of the wrong JSON type
// fails the check it belongs to.
ORVANE_LAUNCHER_API Result<std::vector<FileEntry>> parseFileList(QByteArrayView bytes);

// The document's UTF-8 bytes: one space of indentation per level, keys in
// ascending order, characters outside ASCII as they are.
ORVANE_LAUNCHER_API QByteArray fileListJson(const std::vector<FileEntry>& entries);

} // namespace orvane::launcher
