#pragma once

// The test every relative path from a package must pass before it names anything
// on disk: zip entry names, link targets in zips, paths and link targets in file
// lists and links found by a folder scan. A safe name stays below the folder it is
// joined to, whatever the platform: it is not empty, has at most
// kMaxEntryNameLength UTF-16 code units, does not begin with "/", holds no "\",
// ":" or NUL, and, once one trailing "/" is dropped, every "/"-separated part is
// non-empty and neither "." nor "..". Pure function, thread-safe.

#include <QString>

#include <orvane/launcher/Export.h>

namespace orvane::launcher {

inline constexpr qsizetype kMaxEntryNameLength = 400;

ORVANE_LAUNCHER_API bool isSafeEntryName(const QString& name);

} // namespace orvane::launcher
