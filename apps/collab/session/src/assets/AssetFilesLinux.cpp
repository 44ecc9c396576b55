/*
 * Reads, creates and sweeps asset files through open descriptors instead of full paths. Reading
 * and writing both open the folder that holds the file as a ConfinedFolder and then act on the
 * bare last name relative to it, so the path is not resolved a second time between a check and its
 * use. Reading hands the checked descriptor to a QFile, writing hands back the engine's pending
 * replacement, and the sweep walks Content with a stack of open directory streams. Failures come
 * back as an empty source, an error text or a file left uncounted.
 */
#include "assets/AssetFiles.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include <QByteArray>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <orvane/core/ConfinedFolder.h>

#include "assets/AssetPath.h"

namespace orvane::collab {
namespace {

// The folder that holds the path's last part, opened from the root one component at
// a time without following links.
Result<fs::ConfinedFolder> openLeafFolder(const QString& root, const QString& path, bool create)
{
    // For "Content/Models/a.glb" this opens "Content/Models" below the root, and leafName gives
    // "a.glb" to use relative to it.
    const std::filesystem::path relative = QFile::encodeName(path).toStdString();
    return fs::ConfinedFolder::open(QFile::encodeName(root).toStdString(), relative.parent_path(), create);
}

std::string leafName(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString()).filename().string();
}

// Asks the open descriptor, not the name, so the file checked is the one read later. `size` is
// written only when the result is true.
bool isRegular(int fd, std::uint64_t* size)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    *size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

// O_NONBLOCK matters only while opening; the other status flags are read first and kept.
bool clearNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// beginAssetFile's name for an unfinished download: the prefix, at most 200 bytes of
// prefix and name together, "." and six letters or digits.
bool isUnfinishedDownload(std::string_view entry)
{
    constexpr std::string_view kPrefix = kDownloadPrefix;
    constexpr std::size_t kRandom = 6;
    constexpr std::size_t kLongestBase = 200;
    // The shortest match has one character between prefix and ".", the longest is 200 + 1 + 6 =
    // 207 bytes. This test comes first so that the subtractions below cannot wrap.
    if (!entry.starts_with(kPrefix) || entry.size() < kPrefix.size() + 1 + 1 + kRandom ||
        entry.size() > kLongestBase + 1 + kRandom) {
        return false;
    }
    const std::string_view random = entry.substr(entry.size() - kRandom);
    const auto alphanumeric = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    return std::all_of(random.begin(), random.end(), alphanumeric) && entry[entry.size() - kRandom - 1] == '.';
}

// An open folder being listed; closes its descriptor.
struct Listing {
    // On success the stream owns the descriptor and closedir closes it; on failure nobody else
    // would, so it is closed here.
    explicit Listing(int fd) : stream(::fdopendir(fd))
    {
        if (stream == nullptr) {
            ::close(fd);
        }
    }
    ~Listing()
    {
        if (stream != nullptr) {
            ::closedir(stream);
        }
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    DIR* stream;
};

} // namespace

AssetSource openAssetForReading(const QString& root, const QString& path)
{
    const Result<fs::ConfinedFolder> folder = openLeafFolder(root, path, /*create=*/false);
    if (!folder) {
        return {};
    }
    const std::string name = leafName(path);
    const int fd = ::openat(folder->handle(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    std::uint64_t size = 0;
    if (fd < 0) {
        return {};
    }
    // A file of exactly kLargestAssetFile bytes still passes. Until the QFile takes the descriptor
    // over, each failure has to close it.
    if (!isRegular(fd, &size) || size > kLargestAssetFile || !clearNonBlocking(fd)) {
        ::close(fd);
        return {};
    }
    // Unbuffered, so reads reach the system at once; the file closes the descriptor.
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    return AssetSource{std::move(file), size};
}

std::expected<fs::PendingReplacement, QString> beginAssetFile(const QString& root, const QString& path)
{
    const Result<fs::ConfinedFolder> folder = openLeafFolder(root, path, /*create=*/true);
    if (!folder) {
        return std::unexpected(QStringLiteral("cannot create folder"));
    }
    Result<fs::PendingReplacement> file = folder->beginReplace(leafName(path), kDownloadPrefix);
    if (!file) {
        return std::unexpected(QString::fromStdString(file.error().message));
    }
    return std::move(*file);
}

int removeLeftoverDownloads(const QString& root, std::chrono::seconds unused)
{
    const Result<fs::ConfinedFolder> content =
        fs::ConfinedFolder::open(QFile::encodeName(root).toStdString(), "Content", /*create=*/false);
    if (!content) {
        return 0;
    }
    // With `unused` at 3600 s, a file last written 3601 s ago goes and one written 3600 s ago
    // stays.
    const std::time_t before = std::time(nullptr) - static_cast<std::time_t>(unused.count());
    int removed = 0;
    // The folders being listed, the deepest last.
    std::vector<std::unique_ptr<Listing>> open;
    const auto enter = [&](int fd) {
        if (fd >= 0) {
            if (auto listing = std::make_unique<Listing>(fd); listing->stream != nullptr) {
                open.push_back(std::move(listing));
            }
        }
    };
    // A duplicate, because Listing closes its descriptor while `content` still owns the original.
    enter(::fcntl(content->handle(), F_DUPFD_CLOEXEC, 0));
    while (!open.empty()) {
        // Each turn reads one entry of the deepest folder. Entering a subfolder pushes it, and the
        // parent's stream goes on from where it stood once the subfolder is popped.
        DIR* stream = open.back()->stream;
        const dirent* entry = ::readdir(stream);
        // readdir also gives null on an error, so a folder that cannot be read further counts as
        // finished.
        if (entry == nullptr) {
            open.pop_back();
            continue;
        }
        const int folder = ::dirfd(stream);
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        struct stat status {};
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        // Content itself is the first of the 64 levels. The limit also bounds how many directory
        // streams are open at once; a deeper folder is skipped.
        if (S_ISDIR(status.st_mode) && open.size() < static_cast<std::size_t>(kLeftoverDepth)) {
            enter(::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        } else if (S_ISREG(status.st_mode) && status.st_mtime < before && isUnfinishedDownload(entry->d_name) &&
                   ::unlinkat(folder, entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

} // namespace orvane::collab
