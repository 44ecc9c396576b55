#pragma once

// The content browser's models: the file model, which takes file icons from the
// thumbnail cache once one is set (folders, and files before that, get the theme
// icon of their kind) and hands a name edited in a view to its owner's renamer, and
// the folder tree's filter over it, which passes folders only and hides the
// project's "Saved" folder and dot-folders directly under the project folder.

#include <functional>

#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QString>

namespace orvane::editor {

class ThumbnailCache;

class AssetIconProvider : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override;
    using QFileIconProvider::icon;
};

class AssetFileModel : public QFileSystemModel {
public:
    // Renames the item at an index of this model to the new name; true when renamed.
    using Renamer = std::function<bool(const QModelIndex&, const QString&)>;

    AssetFileModel(Renamer renamer, QObject* parent);
    ~AssetFileModel() override;

    void setThumbnails(ThumbnailCache* cache) { thumbnails_ = cache; }
    QVariant data(const QModelIndex& index, int role) const override;
    // A name edited in a view goes to the renamer: the file model's own rename works
    // by path, which a folder swapped for a link would carry elsewhere.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    Renamer renamer_;
    ThumbnailCache* thumbnails_ = nullptr;
};

class HideSaved : public QSortFilterProxyModel {
public:
    HideSaved(QString projectFolder, QObject* parent);
    ~HideSaved() override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString projectFolder_;
};

} // namespace orvane::editor
