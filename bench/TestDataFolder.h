#pragma once

// Where the shared glTF test data is: ORVANE_TESTDATA_DIR when set, else the folder
// CMake found (ORVANE_TESTDATA_DEFAULT, set for the programs that read it).

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace orvane::bench {

// The gltf/ folder of the test data; empty when there is none.
inline std::filesystem::path gltfTestDataFolder()
{
    const char* fromEnvironment = std::getenv("ORVANE_TESTDATA_DIR");
    const std::filesystem::path root =
        fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : ORVANE_TESTDATA_DEFAULT;
    std::error_code error;
    return !root.empty() && std::filesystem::is_directory(root / "gltf", error) ? root / "gltf"
                                                                                : std::filesystem::path();
}

} // namespace orvane::bench
