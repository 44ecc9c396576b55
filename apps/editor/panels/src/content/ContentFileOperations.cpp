// The content browser's own file operations: moving, renaming, duplicating, moving
// to the trash, and asking for files to import. Moves, renames and copies go through
// folders opened from the project folder without following links and make no entry
// that replaces another.

#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/Questions.h>
#include <orvane/assets/AssetFileImport.h>
#include <orvane/core/ProjectPath.h>
#include <orvane/panels/ContentBrowserPanel.h>

#include <string>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QModelIndex>
#include <QStandardPaths>
#include <QTimer>

#include "ContentModels.h"
#include "ContentPaths.h"

namespace orvane::editor {
namespace {

// The system trash, checked: when the trash under the data folder cannot be made
// (a missing XDG_DATA_HOME), Qt 6.4 moves the file into "files/" below the working
// folder and reports success with that relative path. The folder is made first, and
// a file that lands there anyway is put back and reported as not moved.
bool moveToSystemTrash(const QString& path)
{
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString where;
    if (!QFile::moveToTrash(path, &where)) {
        return false;
    }
    if (QFileInfo(where).isRelative()) {
        QFile::rename(where, path);
        return false;
    }
    return true;
}

} // namespace

void ContentBrowserPanel::moveInto(const QList<QString>& paths, const QString& folder)
{
    // A folder item may be a link: what counts is where it leads, which must stay in
    // the project. Both folders are then opened from the project folder without
    // following links, and the entry is moved between them without replacing anything
    // or copying it anywhere, so a folder swapped for a link meanwhile fails the move.
    const QString target = content::normalisedPath(folder);
    const Result<fs::ConfinedFolder> into = content::openProjectFolder(project_, target);
    for (const QString& given : paths) {
        const QString path = content::locatedPath(given);
        const QFileInfo item(path);
        const QString destination = QDir(target).filePath(item.fileName());
        if (destination == path || target.startsWith(path + u'/')) {
            continue;
        }
        const std::string name = item.fileName().toStdString();
        bool moved = false;
        if (into && content::isInside(path, project_)) {
            const Result<fs::ConfinedFolder> from = content::openProjectFolder(project_, item.path());
            moved = from && from->moveTo(name, *into, name);
        }
        if (!moved) {
            warn(tr("Move"), tr("Could not move %1 into %2.").arg(item.fileName(), QFileInfo(folder).fileName()));
        }
    }
}

Result<QString> ContentBrowserPanel::rename(const QString& path, const QString& newName)
{
    const QString from = content::locatedPath(path);
    const QFileInfo item(from);
    if (newName == item.fileName()) {
        return from;
    }
    if (!app::isPlainFileName(newName)) {
        return makeError("'{}' is not a file name", newName.toStdString());
    }
    // The folder is opened from the project folder without following links, so one
    // swapped for a link after it was shown renames nothing elsewhere; the entry keeps
    // its folder and never takes the place of what stands at the new name.
    Result<fs::ConfinedFolder> folder = content::openProjectFolder(project_, item.path());
    if (!folder) {
        return std::unexpected(std::move(folder.error()));
    }
    Result<void> moved = folder->moveTo(item.fileName().toStdString(), *folder, newName.toStdString());
    if (!moved) {
        return std::unexpected(std::move(moved.error()));
    }
    const QString to = QDir(item.path()).filePath(newName);
    // Views may still hold the editor that asked for the rename: they are moved on
    // once it has closed.
    QTimer::singleShot(0, this, [this, from, to] { followRename(from, to); });
    return to;
}

bool ContentBrowserPanel::renameEdited(const QModelIndex& index, const QString& newName)
{
    const QString path = files_->filePath(index);
    const Result<QString> renamed = rename(path, newName);
    if (!renamed) {
        warn(tr("Rename"), tr("Could not rename %1: %2")
                               .arg(QFileInfo(path).fileName(), QString::fromStdString(renamed.error().message)));
    }
    return renamed.has_value();
}

void ContentBrowserPanel::followRename(const QString& from, const QString& to)
{
    // The file model learns of the rename from the disk; until then the old name's row
    // stands and the new one is made on asking for it.
    if (content::isInside(current_, from)) {
        navigate(to + current_.sliced(from.size()));
    } else if (QFileInfo(to).path() == current_) {
        list_->setCurrentIndex(files_->index(to));
    }
}

void ContentBrowserPanel::duplicate(const QString& path)
{
    const QFileInfo file(path);
    if (file.isDir()) {
        return;
    }
    // A file without a suffix gets none ("Notes 2", not "Notes 2.").
    const QString pattern = file.suffix().isEmpty() ? QStringLiteral("%1 %2") : QStringLiteral("%1 %2.%3");
    QString candidate;
    for (int n = 2; n <= 1000; ++n) {
        QString name = pattern.arg(file.completeBaseName()).arg(n);
        if (!file.suffix().isEmpty()) {
            name = name.arg(file.suffix());
        }
        candidate = file.dir().filePath(name);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) {
            break;
        }
    }
    // What a linked item leads to is copied only when it lies in the project: a link to
    // some private file of the user's is not brought into the project by a copy.
    const bool copied = staysInside(app::toPath(path), app::toPath(project_)) &&
                        copyNewFile(app::toPath(path), app::toPath(project_), app::toPath(candidate)).has_value();
    if (!copied) {
        warn(tr("Duplicate"), tr("Could not copy %1.").arg(file.fileName()));
    }
}

void ContentBrowserPanel::remove(const QList<QString>& paths)
{
    if (paths.isEmpty()) {
        return;
    }
    const QString subject = paths.size() == 1 ? QFileInfo(paths.front()).fileName()
                                              : tr("%n items", nullptr, static_cast<int>(paths.size()));
    if (!app::confirmDestructive(this, tr("Delete"), tr("Move %1 to the trash?").arg(subject))) {
        return;
    }
    for (const QString& path : paths) {
        if (!moveToSystemTrash(path)) {
            warn(tr("Delete"), tr("Could not move %1 to the trash.").arg(QFileInfo(path).fileName()));
        }
    }
}

void ContentBrowserPanel::importFiles()
{
    const QStringList files = app::askOpenFiles(
        this,
        tr("Import into %1")
            .arg(current_ == project_ ? QStringLiteral(".") : QDir(project_).relativeFilePath(current_)),
        QString(),
        tr("Assets (*.glb *.gltf *.png *.jpg *.jpeg *.tga *.bmp *.hdr *.wav *.flac *.mp3 *.oprefab);;All files (*)"));
    if (!files.isEmpty()) {
        emit importRequested(files, current_);
    }
}

} // namespace orvane::editor
