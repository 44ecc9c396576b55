#pragma once

// Asset files are read only when they are regular files: a pipe or a device named by
// a project file would block a reader or never end.

#include <filesystem>
#include <system_error>

#include <orvane/core/Error.h>

namespace orvane::assets {

// Fails with "'{}' is not a regular file" for anything that exists and is not one (a
// folder, a pipe, a device); a missing file passes, so the reader reports it.
inline Result<void> requireRegularFile(const std::filesystem::path& file)
{
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return makeError("'{}' is not a regular file", file.string());
    }
    return {};
}

} // namespace orvane::assets
