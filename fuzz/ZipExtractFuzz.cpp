// Arbitrary bytes as a downloaded package: extraction must fail with an error or
// succeed within its limits, never crash, and never write anything outside the
// target folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include <QString>

#include <orvane/core/Logger.h>
#include <orvane/launcher/ZipExtract.h>

#include "LauncherChecks.h"

namespace {

namespace stdfs = std::filesystem;

constexpr orvane::launcher::ExtractLimits kLimits{1 << 20, 64};

using orvane::fuzz::require;

// One folder per process, removed when the fuzzer exits; in memory where the system
// offers it.
struct WorkFolder {
    WorkFolder()
    {
        std::error_code error;
        const stdfs::path base =
            stdfs::is_directory("/dev/shm", error) ? stdfs::path("/dev/shm") : stdfs::temp_directory_path();
        path = base / ("orvane-fuzz-zip-" + std::to_string(getpid()));
        stdfs::create_directories(path);
        // Skipped links are logged: keep the fuzzer's output readable.
        orvane::Logger::instance().setMinLevel(orvane::LogLevel::Error);
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        stdfs::remove_all(path, ignored);
    }
    stdfs::path path;
};

const stdfs::path& workFolder()
{
    static const WorkFolder folder;
    return folder.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const stdfs::path archive = workFolder() / "package.zip";
    const stdfs::path target = workFolder() / "target";
    std::ofstream(archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    const auto stats = orvane::launcher::extractZip(QString::fromStdString(archive.string()),
                                                    QString::fromStdString(target.string()), kLimits);
    if (stats) {
        require(stats->bytes <= kLimits.maxTotalBytes);
        require(stats->files + stats->directories + stats->links <= kLimits.maxEntries);
    }
    // Whatever the archive said, the work folder holds only the archive and the target.
    int items = 0;
    for (const auto& item : stdfs::directory_iterator(workFolder())) {
        require(item.path() == archive || item.path() == target);
        ++items;
    }
    require(items <= 2);

    std::error_code ignored;
    stdfs::remove_all(target, ignored);
    return 0;
}
