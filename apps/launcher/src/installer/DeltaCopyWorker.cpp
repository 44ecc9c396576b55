#include "installer/DeltaCopyWorker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "FileDescriptor.h"
#include "filelist/FileHash.h"
#include "zip/BoundedFile.h"
#include "zip/FilePermissions.h"

namespace orvane::launcher {
namespace {

bool isRegularOfSize(int fd, std::uint64_t size)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) == size;
}

} // namespace

bool copyVerified(const QString& source, const QString& dest, const FileEntry& entry)
{
    // Non-blocking, so a FIFO in a file's place cannot hold the worker; it fails
    // the regular-file test before anything is read.
    const FileDescriptor in(
        ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.fd < 0 || !isRegularOfSize(in.fd, entry.size)) {
        return false;
    }
    Result<BoundedFile> out = BoundedFile::create(dest, entry.size);
    if (!out) {
        return false;
    }
    const auto hash = sha256OfStream(in.fd, [&](std::span<const char> chunk) { return out->write(chunk); });
    if (hash && *hash == entry.sha256 && out->written() == entry.size &&
        out->setPermissions(permissionsFromMode(static_cast<std::uint32_t>(entry.mode) & kExtractedPermissionMask))) {
        return true;
    }
    QFile::remove(dest);
    return false;
}

DeltaCopyOutcome copyUnchangedFiles(const std::vector<FileEntry>& files, const QString& stagingDir,
                                    const ContentSources& sources)
{
    DeltaCopyOutcome outcome;
    for (std::uint64_t index = 0; index < files.size(); ++index) {
        const FileEntry& entry = files[index];
        if (entry.isLink()) {
            continue;
        }
        const QString dest = stagingDir + u'/' + entry.path;
        const QString folder = dest.left(dest.lastIndexOf(u'/'));
        if (!QDir().mkpath(folder)) {
            outcome.error = QStringLiteral("cannot create %1").arg(folder);
            return outcome;
        }
        const auto source = sources.constFind(entry.sha256);
        if (source == sources.constEnd() || !copyVerified(*source, dest, entry)) {
            outcome.missing.push_back(index);
        }
    }
    return outcome;
}

} // namespace orvane::launcher
