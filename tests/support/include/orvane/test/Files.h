#pragma once

// Whole-file helpers for tests that set up or inspect files byte for byte,
// independently of the engine's own file functions under test.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace orvane::test {

inline std::string readFileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void writeFileBytes(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Everything below `folder` as a comparable value: each entry's relative path with
// what it is, a regular file's bytes or a link's target (links are not followed, so
// a FIFO or device is never opened). Tests compare one taken before and after a run to
// show that nothing there changed or appeared.
inline std::map<std::string, std::string> folderSnapshot(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const std::string name = path.lexically_relative(folder).string();
        std::error_code entryError;
        const std::filesystem::file_type type = it->symlink_status(entryError).type();
        if (type == std::filesystem::file_type::regular) {
            entries[name] = "file: " + readFileBytes(path);
        } else if (type == std::filesystem::file_type::symlink) {
            entries[name] = "link: " + std::filesystem::read_symlink(path, entryError).string();
        } else {
            entries[name] = "type " + std::to_string(static_cast<int>(type));
        }
    }
    // A walk cut short must not compare equal to another cut at the same place.
    if (error) {
        entries["<walk failed>"] = error.message();
    }
    return entries;
}

} // namespace orvane::test
