#pragma once

// A fresh folder under the system's temporary folder, removed with everything in
// it when the object goes away. Unique per object, so tests may run in parallel.

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace orvane::test {

class TempDir {
public:
    TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

    // A folder under `base` instead, e.g. inMemoryBase().
    explicit TempDir(const std::filesystem::path& base)
    {
        std::random_device random;
        for (;;) {
            auto candidate = base / ("orvane-test-" + std::to_string(random()) + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                path_ = std::move(candidate);
                return;
            }
        }
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The memory file system where the system has one, else the temporary folder:
    // for tests that create and remove very many files.
    static std::filesystem::path inMemoryBase()
    {
        std::error_code error;
        const std::filesystem::path shm("/dev/shm");
        return std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

private:
    std::filesystem::path path_;
};

} // namespace orvane::test
