#pragma once

// Content watching and previews for one project: its folders are watched, and the
// files of a changed folder whose modification time moved are dropped from every cache
// (asset library, GPU, thumbnails) so their next use loads them again; a file counts as
// changed only once its earlier time is known (from the scan at start, read off the
// main thread, or from an earlier look). Pictures for the thumbnails are 128 x 128
// captures of a material on a sphere, a prefab or a model; null without a renderer or
// when the file cannot be shown. Main thread only.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <orvane/assets/Fwd.h>
#include <orvane/editor/Export.h>

#include "WindowContext.h"

namespace orvane {
class Project;
}

namespace orvane::app {
class AppContext;
}

namespace orvane::editor {

class FolderWatcher;
class ThumbnailCache;

class ORVANE_EDITOR_API ContentWatch : public QObject {
    Q_OBJECT

public:
    // Starts watching the project's folders at once.
    explicit ContentWatch(const WindowContext& where);

    // The content browser's thumbnails, drawn through renderPreview.
    ThumbnailCache& thumbnails() { return *thumbnails_; }
    // Also starts watching the folder's new subfolders; the number of files whose cached
    // data was dropped.
    int reloadChangedIn(const QString& folder);
    QImage renderPreview(const QString& path);
    // The folders being watched, in no particular order.
    QStringList watchedFolders() const;

private:
    void takeScan(const QHash<QString, qint64>& times);

    app::AppContext& app_;
    AssetLibrary& assets_;
    const Project& project_;
    ThumbnailCache* thumbnails_ = nullptr;
    FolderWatcher* watcher_ = nullptr;
    QHash<QString, qint64> fileTimes_; // absolute path -> modification time in ms since the epoch
};

} // namespace orvane::editor
