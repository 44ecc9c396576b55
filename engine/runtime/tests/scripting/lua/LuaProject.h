#pragma once

// A project folder for Lua class files and modules, written by the test.

#include <chrono>
#include <filesystem>
#include <string>

#include <orvane/test/Files.h>

namespace orvane::test {

// A project folder for class files and modules; written files get a fresh time.
struct LuaProject {
    explicit LuaProject(std::filesystem::path root) : root(std::move(root)) {}

    void write(const std::string& file, const std::string& text) const
    {
        const auto path = root / file;
        std::filesystem::create_directories(path.parent_path());
        writeFileBytes(path, text);
    }

    // Moves the file's modification time, as saving it in an editor would.
    void touch(const std::string& file, int seconds = 2) const
    {
        const auto path = root / file;
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(seconds));
    }

    std::filesystem::path root;
};

} // namespace orvane::test
