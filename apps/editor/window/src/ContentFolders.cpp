#include "ContentFolders.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include <orvane/appcommon/PathText.h>

namespace orvane::editor {
namespace {

qint64 millisecondsSinceEpoch(std::filesystem::file_time_type time)
{
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::floor<std::chrono::milliseconds>(system.time_since_epoch()).count();
}

} // namespace

FolderEntries listFolder(const QString& folder, unsigned parts)
{
    FolderEntries entries;
    std::error_code walkError;
    std::filesystem::directory_iterator it(app::toPath(folder), walkError);
    for (const std::filesystem::directory_iterator end; !walkError && it != end; it.increment(walkError)) {
        const std::filesystem::directory_entry& entry = *it;
        std::error_code error;
        // The entry's own type comes with the listing: no extra call per file.
        const bool link = entry.is_symlink(error);
        if (error) {
            continue;
        }
        if (!link && entry.is_directory(error)) {
            if ((parts & kFolderSubfolders) != 0) {
                entries.folders.append(app::toQString(entry.path()));
            }
            continue;
        }
        // A link counts by what it names; a link to a folder is skipped here.
        if ((parts & kFolderFiles) == 0 || !entry.is_regular_file(error)) {
            continue;
        }
        const auto time = entry.last_write_time(error);
        if (!error) {
            entries.files.emplace_back(app::toQString(entry.path()), millisecondsSinceEpoch(time));
        }
    }
    entries.folders.sort();
    return entries;
}

QStringList contentFoldersToWatch(const QString& root, qsizetype limit)
{
    QStringList folders;
    if (limit <= 0) {
        return folders;
    }
    folders.append(root);
    const QString saved = root + QStringLiteral("/Saved");
    // The list is its own queue: a walk level by level, with no recursion.
    for (qsizetype next = 0; next < folders.size() && folders.size() < limit; ++next) {
        const QStringList below = listFolder(folders[next], kFolderSubfolders).folders;
        for (const QString& folder : below) {
            const QStringView name = QStringView(folder).mid(folder.lastIndexOf(u'/') + 1);
            if (name.startsWith(u'.') || folder == saved) {
                continue;
            }
            folders.append(folder);
            if (folders.size() == limit) {
                break;
            }
        }
    }
    return folders;
}

} // namespace orvane::editor
