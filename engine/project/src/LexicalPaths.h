#pragma once

// The lexical path forms the project library keys and stores paths by. Nothing is
// read from disk beyond the current folder.

#include <filesystem>
#include <system_error>

namespace orvane::project {

// `p` made absolute against the current folder (left as given when that fails) and
// lexically normalised.
inline std::filesystem::path absoluteNormal(const std::filesystem::path& p)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(p, error);
    return (error ? p : absolute).lexically_normal();
}

// The same for a folder, without a trailing separator ("/a/b/" gives "/a/b"), so
// that joined and compared paths see the same elements.
inline std::filesystem::path absoluteFolder(const std::filesystem::path& p)
{
    std::filesystem::path folder = absoluteNormal(p);
    if (!folder.has_filename() && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    return folder;
}

} // namespace orvane::project
