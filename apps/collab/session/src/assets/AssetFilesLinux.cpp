#include "assets/AssetFiles.h"

#include <filesystem>
#include <utility>

#include <QByteArray>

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
    const std::filesystem::path relative = QFile::encodeName(path).toStdString();
    return fs::ConfinedFolder::open(QFile::encodeName(root).toStdString(), relative.parent_path(), create);
}

std::string leafName(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString()).filename().string();
}

bool isRegular(int fd, std::uint64_t* size)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    *size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool clearNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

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
    Result<fs::PendingReplacement> file = folder->beginReplace(leafName(path));
    if (!file) {
        return std::unexpected(QString::fromStdString(file.error().message));
    }
    return std::move(*file);
}

} // namespace orvane::collab
