#pragma once

// The game libraries built for the tests (tests/modules/) and a project-like build
// folder to load them from: the tests place a module where a project's build puts its
// library ("bin/game.so") and load copies into "loaded", as the tools do.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <orvane/test/TempDir.h>

namespace orvane::test {

inline std::filesystem::path testGameLibrary(std::string_view stem)
{
    return std::filesystem::path(ORVANE_TEST_SCRIPT_MODULES) / (std::string(stem) + ".so");
}

class GameBuildFolder {
public:
    GameBuildFolder() { std::filesystem::create_directories(library().parent_path()); }

    std::filesystem::path library() const { return dir_ / "bin" / "game.so"; }
    std::filesystem::path loadFolder() const { return dir_ / "loaded"; }
    const std::filesystem::path& root() const { return dir_.path(); }

    // "Builds" the game: the test module `stem` becomes bin/game.so.
    void build(std::string_view stem) const
    {
        std::filesystem::copy_file(testGameLibrary(stem), library(), std::filesystem::copy_options::overwrite_existing);
    }

    // The names in the load folder, sorted; none when it does not exist.
    std::vector<std::string> loadedFiles() const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator it(loadFolder(), error), end; !error && it != end;
             it.increment(error)) {
            names.push_back(it->path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    TempDir dir_;
};

// Whether the file is mapped into this process (a loaded library is), also when it
// was deleted since.
inline bool mappedIntoProcess(const std::filesystem::path& file)
{
    std::ifstream maps("/proc/self/maps");
    const std::string wanted = file.string();
    for (std::string line; std::getline(maps, line);) {
        if (line.find(wanted) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace orvane::test
