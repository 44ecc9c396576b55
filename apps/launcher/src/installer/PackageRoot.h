#pragma once

// Where an unpacked package keeps its files, and its editor made runnable. A
// package may hold its files at the top or inside one top-level folder; archives
// made on systems without permission bits carry no modes, and a delta applies
// only the modes its file list gives. Thread-safe: used on the worker threads.

#include <QString>

namespace orvane::launcher {

// The folder itself when <folder>/<relativeFile> is a file; otherwise, when the
// folder holds exactly one entry (hidden ones included) and that entry holds the
// file, the entry's path; otherwise empty.
QString findPackageRoot(const QString& folder, const QString& relativeFile);

// Gives the regular file (never through a link) mode 0755 unless its owner may
// run it already. False when it is no regular file or cannot be changed.
bool makeExecutable(const QString& file);

} // namespace orvane::launcher
