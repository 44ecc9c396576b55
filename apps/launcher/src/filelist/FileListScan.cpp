#include <orvane/launcher/FileList.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include <QFile>

#include <orvane/core/JobSystem.h>
#include <orvane/launcher/SafeEntryName.h>

#include "FileHash.h"

namespace orvane::launcher {
namespace {

namespace stdfs = std::filesystem;

// Files the installer writes into an installation folder itself: never part of the
// installation's own list.
const QString kInstallRecordPrefix = QStringLiteral("orvane-install.json");
const QString kFileListName = QStringLiteral("orvane-files.json");

QString qtPath(const stdfs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::string messagePath(const stdfs::path& path)
{
    return qtPath(path).toStdString();
}

// A link's target relative to the folder that holds the link, as far as the words
// of the paths tell (".." climbs out of the link's folder).
QString linkTargetOf(const stdfs::path& link)
{
    std::error_code error;
    const stdfs::path target = stdfs::read_symlink(link, error);
    if (error) {
        return {};
    }
    const stdfs::path folder = link.parent_path().lexically_normal();
    const stdfs::path absolute = target.is_absolute() ? target : link.parent_path() / target;
    return qtPath(absolute.lexically_normal().lexically_relative(folder));
}

bool isExecutable(const stdfs::path& file)
{
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
}

} // namespace

Result<std::vector<FileEntry>> scanFolder(const QString& folder)
{
    return scanFolder(folder, {});
}

Result<std::vector<FileEntry>> scanFolder(const QString& folder, const QHash<QString, QByteArray>& known)
{
    const stdfs::path base = stdfs::path(QFile::encodeName(folder).toStdString()).lexically_normal();
    std::error_code error;
    stdfs::recursive_directory_iterator walk(base, error);
    stdfs::path last = base; // where the walk was when it failed
    std::vector<FileEntry> entries;
    // The regular files' indices in entries and their paths: hashed after the walk,
    // several at once (an editor's files are hashed at the speed of all cores).
    std::vector<std::size_t> toHash;
    std::vector<stdfs::path> hashPaths;
    for (; !error && walk != stdfs::recursive_directory_iterator(); walk.increment(error)) {
        const stdfs::directory_entry& item = *walk;
        last = item.path();
        const stdfs::file_status status = item.symlink_status(error);
        if (error) {
            break;
        }
        const bool link = stdfs::is_symlink(status);
        if (!link && !stdfs::is_regular_file(status)) {
            continue; // folders are walked, not listed; FIFOs, sockets and devices are no installation's files
        }
        FileEntry entry;
        entry.path = qtPath(item.path().lexically_relative(base));
        if (entry.path.startsWith(kInstallRecordPrefix) || entry.path == kFileListName) {
            continue;
        }
        if (link) {
            std::error_code dangling;
            if (stdfs::is_directory(item.path(), dangling)) {
                continue;
            }
            entry.link = linkTargetOf(item.path());
            if (isSafeEntryName(entry.link)) {
                entries.push_back(std::move(entry));
            }
            continue;
        }
        entry.size = item.file_size(error);
        if (error) {
            break;
        }
        entry.mode = isExecutable(item.path()) ? kExecutableMode : kFileMode;
        if (const auto hash = known.constFind(qtPath(item.path())); hash != known.constEnd()) {
            entry.sha256 = *hash;
            entries.push_back(std::move(entry));
            continue;
        }
        toHash.push_back(entries.size());
        hashPaths.push_back(item.path());
        entries.push_back(std::move(entry));
    }
    if (error) {
        return makeError("cannot read {}", messagePath(last));
    }
    std::vector<std::optional<FileHashFailure>> failures(toHash.size());
    JobSystem::global().parallelFor(toHash.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            std::expected<QByteArray, FileHashFailure> hash = sha256OfFile(qtPath(hashPaths[i]));
            if (hash) {
                entries[toHash[i]].sha256 = std::move(*hash);
            } else {
                failures[i] = hash.error();
            }
        }
        releaseHashingThreadState();
    });
    // The first failure in walk order is the one reported.
    for (std::size_t i = 0; i < failures.size(); ++i) {
        if (failures[i] == FileHashFailure::CannotOpen) {
            return makeError("cannot read {}", messagePath(hashPaths[i]));
        }
        if (failures[i]) {
            return makeError("cannot hash {}", messagePath(hashPaths[i]));
        }
    }
    return entries;
}

} // namespace orvane::launcher
