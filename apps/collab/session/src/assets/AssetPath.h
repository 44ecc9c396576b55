#pragma once

// Which project-relative paths may travel between session peers, and the limits of
// an asset transfer. Every path that is sent, requested, expected or written passes
// isSafeAssetPath first: it must start with "Content/" (exact case, so peers never
// reach Scripts/ or Saved/, which hold code the editor builds and loads), use forward
// slashes only, hold no empty, "." or ".." part, no backslash, ":" or NUL, no part
// ending in ".part" (the name older peers give unfinished downloads) or starting with
// kDownloadPrefix (the name this engine gives them), and be at most 512 UTF-16 code
// units long.
//
// The rule is textual; the sender and the receiver also refuse to go through
// symbolic links below the project folder. Pure; thread-safe.

#include <cstdint>

#include <QString>

#include <orvane/collab/Export.h>
#include <orvane/core/DownloadTemporary.h>

namespace orvane::collab {

inline constexpr std::uint64_t kAssetChunkSize = 262'144;           // file data per chunk frame
inline constexpr std::int64_t kAssetPauseThreshold = 524'288;       // unsent bytes that pause a sender
inline constexpr std::uint64_t kLargestAssetFile = 1'073'741'824;   // at both ends
inline constexpr qsizetype kLongestAssetPath = 512;                 // UTF-16 code units
// Unfinished downloads are named as <orvane/core/DownloadTemporary.h> says: a hidden
// name no user gives a file, so that a host can remove what a crash left without
// touching the user's own files, and an export leaves it out.
using orvane::fs::kDownloadPrefix;

ORVANE_COLLAB_API bool isSafeAssetPath(const QString& path);

} // namespace orvane::collab
