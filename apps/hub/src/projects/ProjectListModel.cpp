/*
 * Presents the recent-project registry as a flat list of rows, each a snapshot of the registry
 * entry and its descriptor. reload must run after the registry changes, since data answers from
 * the snapshot and not from the registry or disk. Thumbnails are the exception: the first request
 * for one returns a placeholder and starts a background load, whose result is stored and announced
 * with dataChanged. A generation number ties each load to the state of the rows it was started
 * for.
 */
#include <orvane/hub/ProjectListModel.h>

#include <QFileInfo>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/ProjectPictures.h>
#include <orvane/core/DisplayText.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectRegistry.h>

namespace orvane::app {
namespace {

// A description is a paragraph or two; a name or version a line.
constexpr std::size_t kDescriptionDisplayLimit = 2000;

} // namespace

// The registry is held by reference and must outlive the model.
ProjectListModel::ProjectListModel(ProjectRegistry& registry, QObject* parent)
    : QAbstractListModel(parent),
      registry_(registry)
{
    reload();
}

void ProjectListModel::reload()
{
    beginResetModel();
    // Rows are about to be rebuilt, so a picture still loading for old row 2 must not land on
    // whatever project becomes row 2.
    ++generation_;
    entries_.clear();
    entries_.reserve(registry_.entries().size());
    for (const RecentProject& recent : registry_.entries()) {
        Entry entry;
        entry.descriptorPath = toQString(recent.path);
        const QFileInfo file(entry.descriptorPath);
        entry.folder = file.absolutePath();
        // What the registry and descriptors say comes from other people's projects:
        // cut to what the cards and details can show, as megabytes would stall their layout.
        entry.name = QString::fromStdString(displayText(recent.name));
        // An entry without a name is shown by its file name less the last suffix: "Maze.orvane"
        // becomes "Maze".
        if (entry.name.isEmpty()) {
            entry.name = file.completeBaseName();
        }
        entry.lastOpened = recent.lastOpened;
        // A folder under the descriptor's name is no project.
        entry.exists = file.isFile();
        if (entry.exists) {
            // A descriptor that exists but cannot be loaded keeps its row and still counts as
            // existing; only the details read from it are left unset.
            if (auto project = Project::load(recent.path)) {
                entry.description =
                    QString::fromStdString(displayText(project->description(), kDescriptionDisplayLimit));
                entry.engineVersion = QString::fromStdString(displayText(project->engineVersion()));
                entry.created = project->createdUnix();
            }
        }
        entries_.push_back(std::move(entry));
    }
    endResetModel();
}

// Compares the path text exactly, so the caller must pass it as the registry spells it. An unknown
// path gives an invalid index.
QModelIndex ProjectListModel::indexOf(const QString& descriptorPath) const
{
    for (std::size_t row = 0; row < entries_.size(); ++row) {
        if (entries_[row].descriptorPath == descriptorPath) {
            return index(static_cast<int>(row));
        }
    }
    return {};
}

void ProjectListModel::invalidateThumbnails()
{
    // Drops results of loads already under way, which may have read the old picture. Clearing the
    // flags below lets the next thumbnail request start a fresh load.
    ++generation_;
    for (Entry& entry : entries_) {
        entry.thumbnail = QPixmap();
        entry.pictureRequested = false;
    }
    // With no rows, the range below would run to row -1.
    if (!entries_.empty()) {
        emit dataChanged(index(0), index(rowCount() - 1), {ThumbnailRole});
    }
}

void ProjectListModel::requestPicture(std::size_t row) const
{
    Entry& entry = entries_[row];
    // Set before the load starts, so repaints in the meantime do not start another. It stays set
    // when the load yields no picture; the placeholder then remains until reload or
    // invalidateThumbnails.
    entry.pictureRequested = true;
    // The model is a const view here; the picture arrives through the event loop.
    auto* self = const_cast<ProjectListModel*>(this);
    const std::uint64_t generation = generation_;
    loadProjectPictureLater(entry.folder, kThumbnailSize, self, [self, row, generation](const QImage& picture) {
        // If the load began in generation 4 and a reload has made it 5, the picture is dropped,
        // because the row number may now mean another project.
        if (picture.isNull() || generation != self->generation_ || row >= self->entries_.size()) {
            return;
        }
        self->entries_[row].thumbnail = QPixmap::fromImage(picture);
        const QModelIndex changed = self->index(static_cast<int>(row));
        emit self->dataChanged(changed, changed, {ThumbnailRole});
    });
}

int ProjectListModel::rowCount(const QModelIndex& parent) const
{
    // In a flat list the rows themselves have no children, so a valid parent gives zero.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant ProjectListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    // Taken by non-const reference although the method is const: the thumbnail request below
    // caches its placeholder in the entry.
    Entry& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return entry.name;
    case Qt::ToolTipRole:
        return plainToolTip(entry.exists ? entry.descriptorPath : tr("Missing: %1").arg(entry.descriptorPath));
    case DescriptorPathRole:
        return entry.descriptorPath;
    case FolderRole:
        return entry.folder;
    case LastOpenedRole:
        return QVariant::fromValue<qint64>(entry.lastOpened);
    case ExistsRole:
        return entry.exists;
    case ThumbnailRole:
        if (entry.thumbnail.isNull()) {
            entry.thumbnail = placeholderThumbnail(entry.name, kThumbnailSize);
        }
        // Loading starts only when a thumbnail is asked for, so rows that no view has drawn cost
        // no picture read.
        if (!entry.pictureRequested) {
            requestPicture(static_cast<std::size_t>(index.row()));
        }
        return entry.thumbnail;
    case DescriptionRole:
        return entry.description;
    case EngineVersionRole:
        return entry.engineVersion;
    case CreatedRole:
        return QVariant::fromValue<qint64>(entry.created);
    default:
        return {};
    }
}

} // namespace orvane::app
