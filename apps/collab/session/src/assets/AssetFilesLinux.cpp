#include "assets/AssetFiles.h"

#include <cerrno>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QStringView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "assets/AssetPath.h"

namespace orvane::collab {
namespace {

// An open descriptor, closed when the object goes away.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd = -1) : fd_(fd) {}
    ~OwnedDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

OwnedDescriptor openChildFolder(int parent, const QByteArray& name, bool create)
{
    OwnedDescriptor folder(::openat(parent, name.constData(), kFolderFlags));
    if (!folder && errno == ENOENT && create) {
        // Another process may create it in between: open whatever stands there then,
        // still without following a link.
        if (::mkdirat(parent, name.constData(), 0777) == 0 || errno == EEXIST) {
            folder = OwnedDescriptor(::openat(parent, name.constData(), kFolderFlags));
        }
    }
    return folder;
}

// The folder that holds the path's last part, reached one component at a time
// without following links, and the last part's name.
struct LeafFolder {
    OwnedDescriptor folder;
    QByteArray name;
};

LeafFolder openLeafFolder(const QString& root, const QString& path, bool create)
{
    const QList<QStringView> parts = QStringView(path).split(u'/');
    LeafFolder leaf;
    leaf.folder = OwnedDescriptor(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (qsizetype i = 0; leaf.folder && i + 1 < parts.size(); ++i) {
        leaf.folder = openChildFolder(leaf.folder.get(), QFile::encodeName(parts[i].toString()), create);
    }
    leaf.name = QFile::encodeName(parts.back().toString());
    return leaf;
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

// Hands the descriptor to a QFile that closes it; unbuffered, so reads and writes
// reach the system at once and a short write is seen where it happens.
std::unique_ptr<QFile> wrapDescriptor(OwnedDescriptor fd, QIODevice::OpenMode mode)
{
    auto file = std::make_unique<QFile>();
    if (!file->open(fd.get(), mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        return nullptr;
    }
    fd.release();
    return file;
}

bool clearNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

AssetSource openAssetForReading(const QString& root, const QString& path)
{
    const LeafFolder leaf = openLeafFolder(root, path, /*create=*/false);
    if (!leaf.folder) {
        return {};
    }
    OwnedDescriptor fd(
        ::openat(leaf.folder.get(), leaf.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    std::uint64_t size = 0;
    if (!fd || !isRegular(fd.get(), &size) || size > kLargestAssetFile || !clearNonBlocking(fd.get())) {
        return {};
    }
    AssetSource source;
    source.file = wrapDescriptor(std::move(fd), QIODevice::ReadOnly);
    source.size = source.file ? size : 0;
    return source;
}

std::expected<std::unique_ptr<QFile>, QString> createPartFile(const QString& root, const QString& path)
{
    const LeafFolder leaf = openLeafFolder(root, path, /*create=*/true);
    if (!leaf.folder) {
        return std::unexpected(QStringLiteral("cannot create folder"));
    }
    const QByteArray partName = leaf.name + ".part";
    OwnedDescriptor fd(::openat(leaf.folder.get(), partName.constData(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    std::uint64_t size = 0;
    if (!fd) {
        return std::unexpected(qt_error_string(errno));
    }
    if (!isRegular(fd.get(), &size) || !clearNonBlocking(fd.get())) {
        return std::unexpected(qt_error_string(EINVAL));
    }
    auto file = wrapDescriptor(std::move(fd), QIODevice::WriteOnly);
    if (!file) {
        return std::unexpected(qt_error_string(EBADF));
    }
    return file;
}

void finishPartFile(const QString& root, const QString& path)
{
    const LeafFolder leaf = openLeafFolder(root, path, /*create=*/false);
    if (!leaf.folder) {
        return;
    }
    const QByteArray partName = leaf.name + ".part";
    struct stat status {};
    const bool occupied =
        ::fstatat(leaf.folder.get(), leaf.name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
    if (occupied ||
        ::renameat(leaf.folder.get(), partName.constData(), leaf.folder.get(), leaf.name.constData()) != 0) {
        ::unlinkat(leaf.folder.get(), partName.constData(), 0);
    }
}

void removePartFile(const QString& root, const QString& path)
{
    const LeafFolder leaf = openLeafFolder(root, path, /*create=*/false);
    if (leaf.folder) {
        ::unlinkat(leaf.folder.get(), (leaf.name + ".part").constData(), 0);
    }
}

} // namespace orvane::collab
