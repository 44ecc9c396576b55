#include "installer/PackageRoot.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <orvane/launcher/FileEntry.h>

#include "FileDescriptor.h"

namespace orvane::launcher {

QString findPackageRoot(const QString& folder, const QString& relativeFile)
{
    if (QFileInfo(folder + u'/' + relativeFile).isFile()) {
        return folder;
    }
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (entries.size() != 1) {
        return {};
    }
    const QString inner = folder + u'/' + entries.front();
    return QFileInfo(inner + u'/' + relativeFile).isFile() ? inner : QString();
}

bool makeExecutable(const QString& file)
{
    const FileDescriptor opened(
        ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (opened.fd < 0 || ::fstat(opened.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    return (info.st_mode & S_IXUSR) != 0 || ::fchmod(opened.fd, kExecutableMode) == 0;
}

} // namespace orvane::launcher
