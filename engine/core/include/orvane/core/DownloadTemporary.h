#pragma once

// The name the engine gives a file it is still downloading into a project (the asset
// transfer of a live session): "<kDownloadPrefix><name>." and six letters or digits,
// beside the file it will replace once complete. No user names a file so, so what a
// download cut short by a crash left can be told from the user's files: the session
// host removes it, and nothing that ships a project copies it. Pure; any thread.

#include <string_view>

namespace orvane::fs {

inline constexpr char kDownloadPrefix[] = ".orvane-download.";

// Whether `name` (one file name, no folder) is a download's that has not finished.
constexpr bool isDownloadTemporary(std::string_view name)
{
    return name.starts_with(kDownloadPrefix);
}

} // namespace orvane::fs
