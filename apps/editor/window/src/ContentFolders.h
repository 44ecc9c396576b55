#pragma once

// What content watching reads from the disk: the folders of a project to watch and
// the files directly inside one folder with their modification times. Links to
// folders are never followed (a link is neither listed as a folder nor walked into);
// links to files count as the files they name. Unreadable folders and entries simply
// yield nothing. Plain functions of the file system, callable from any thread.

#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

namespace orvane::editor {

struct FolderEntries {
    // Absolute path and modification time in milliseconds since the epoch.
    std::vector<std::pair<QString, qint64>> files;
    // Absolute paths of the subfolders, sorted.
    QStringList folders;
};

// Which entries listFolder reports (or-ed).
enum FolderParts : unsigned { kFolderFiles = 1, kFolderSubfolders = 2 };

// The files and subfolders directly inside `folder`, an absolute path.
FolderEntries listFolder(const QString& folder, unsigned parts);

// `root` first, then its folders level by level, each level in name order, until
// `limit` are collected. Left out with everything inside them: "Saved" directly
// under the root and every folder whose name begins with ".".
QStringList contentFoldersToWatch(const QString& root, qsizetype limit);

} // namespace orvane::editor
