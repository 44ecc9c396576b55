/*
 * Supplies the rows, icons and name edits behind the browser's views. An icon request goes to the
 * thumbnail cache for a file, or else through QFileSystemModel to the shared provider, which asks
 * kindIconName. An edited name leaves through the renamer given at construction. HideSaved sits on
 * top as a proxy and reads the same kind of model directly.
 */
#include "ContentModels.h"

#include <utility>

#include <orvane/appcommon/Theme.h>
#include <orvane/panels/ThumbnailCache.h>

#include "ContentKinds.h"

namespace orvane::editor {

QIcon AssetIconProvider::icon(const QFileInfo& info) const
{
    return app::theme::icon(content::kindIconName(info));
}

// The model does not own its icon provider, and its gatherer thread may still ask it
// while the model is being destroyed: one stateless provider for the whole process.
AssetFileModel::AssetFileModel(Renamer renamer, QObject* parent)
    : QFileSystemModel(parent),
      renamer_(std::move(renamer))
{
    // Never deleted, so neither a model's end nor the process's exit takes it from a thread still
    // using it.
    static auto* const provider = new AssetIconProvider;
    setIconProvider(provider);
}

AssetFileModel::~AssetFileModel() = default;

QVariant AssetFileModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DecorationRole && index.column() == 0 && thumbnails_ != nullptr && !isDir(index)) {
        return thumbnails_->icon(fileInfo(index));
    }
    return QFileSystemModel::data(index, role);
}

bool AssetFileModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The base class is not called for a refused edit either, so no edit gets round the renamer.
    if (role != Qt::EditRole || index.column() != 0 || !flags(index).testFlag(Qt::ItemIsEditable)) {
        return false;
    }
    return renamer_(index, value.toString());
}

HideSaved::HideSaved(QString projectFolder, QObject* parent)
    : QSortFilterProxyModel(parent),
      projectFolder_(std::move(projectFolder))
{
}

HideSaved::~HideSaved() = default;

bool HideSaved::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // The cast is unchecked: the source model must be a QFileSystemModel and be set before rows
    // are filtered.
    const auto* model = static_cast<const QFileSystemModel*>(sourceModel());
    const QModelIndex row = model->index(sourceRow, 0, sourceParent);
    if (!model->isDir(row)) {
        return false;
    }
    // Folders above the project pass as well, since a proxy hides everything below a rejected
    // parent. A "Saved" deeper down, as in "Art/Saved", stays visible.
    if (sourceParent != model->index(projectFolder_)) {
        return true;
    }
    const QString name = model->fileName(row);
    return name != u"Saved" && !name.startsWith(u'.');
}

} // namespace orvane::editor
