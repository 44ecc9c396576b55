// The project library's two files, a descriptor and the recent-projects list, read
// from arbitrary bytes: reading must fail with an error or give a value, never
// crash or throw, and whatever was read must be written and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include <orvane/project/Project.h>
#include <orvane/project/ProjectRegistry.h>

namespace {

// One folder per process, removed when the fuzzer exits. In memory where the
// system offers it: every save syncs its file to the disk.
std::filesystem::path baseFolder()
{
    std::error_code error;
    return std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                            : std::filesystem::temp_directory_path();
}

struct WorkFolder {
    WorkFolder() : path(baseFolder() / ("orvane-fuzz-project-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

const std::filesystem::path& workFolder()
{
    static const WorkFolder folder;
    return folder.path;
}

void write(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void descriptorRoundTrip(const std::uint8_t* data, std::size_t size)
{
    const auto file = workFolder() / "Game.orvane";
    write(file, data, size);
    const auto project = orvane::Project::load(file);
    if (!project) {
        return;
    }
    check(project->save().has_value());
    const auto again = orvane::Project::load(file);
    check(again.has_value());
    check(again->name() == project->name() && again->description() == project->description() &&
          again->defaultScene() == project->defaultScene() && again->createdUnix() == project->createdUnix());
}

void registryRoundTrip(const std::uint8_t* data, std::size_t size)
{
    const auto file = workFolder() / "recent_projects.json";
    write(file, data, size);
    orvane::ProjectRegistry registry(file);
    if (!registry.load()) {
        check(registry.entries().empty());
        return;
    }
    check(registry.save().has_value());
    orvane::ProjectRegistry again(file);
    check(again.load().has_value());
    check(again.entries().size() == registry.entries().size());
    for (std::size_t i = 0; i < registry.entries().size(); ++i) {
        const auto& a = registry.entries()[i];
        const auto& b = again.entries()[i];
        check(a.path == b.path && a.name == b.name && a.lastOpened == b.lastOpened);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    descriptorRoundTrip(data, size);
    registryRoundTrip(data, size);
    return 0;
}
