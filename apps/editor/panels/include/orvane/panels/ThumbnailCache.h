#pragma once

// The icon of every file the content browser shows: a drawn type badge for most
// files, and a 128-pixel preview for images, models, prefabs and materials. Images
// are read already scaled (and encoded for the disk) on Qt's global thread pool, as
// many at once as it has threads; models, prefabs and materials go through the
// renderer function the owner hands in, on the main thread, one per 30 ms tick. Finished previews stay in memory and are written as PNG files under
// the project's "Saved/Thumbnails/", named by the SHA-1 of the file's project-relative
// path and its modification time, so they survive restarts and go stale by
// themselves when the file changes; old files are never deleted.
//
// A file that cannot be previewed (an unreadable image, a null render) keeps its badge
// until its modification time changes or it is invalidated. A PNG that cannot be
// written is ignored (the preview is still kept and announced). PNGs are written by
// the shared replace routine into the thumbnail folder opened without following
// links, so a project cannot redirect the write; image previews store theirs on the
// pool, renders on the main thread.
//
// Main thread only. Image jobs that finish after the cache is gone are dropped.

#include <functional>

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <orvane/panels/Export.h>

class QFileInfo;
class QTimer;

namespace orvane::editor {

class ORVANE_PANELS_API ThumbnailCache : public QObject {
    Q_OBJECT

public:
    // Given an absolute file path, a 128 × 128 preview or a null image.
    using Renderer = std::function<QImage(const QString&)>;

    explicit ThumbnailCache(QString projectRoot, QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // Replaces the renderer; nothing already cached or queued is touched.
    void setRenderer(Renderer renderer);

    // The icon to show now: the preview, a stale preview while a new one is made, or
    // the type badge. May queue a preview.
    QIcon icon(const QFileInfo& file);
    // Queues a new preview of a file that has an icon; the old one is served meanwhile.
    void invalidate(const QString& path);
    bool hasPreview(const QString& path) const;
    // Queued plus in-flight files.
    int pending() const;
    // Works off the whole queue on the calling thread, then waits for the pool's jobs.
    void processAll();

    static QIcon typeIcon(const QString& suffix);
    static QString typeLabel(const QString& suffix);

signals:
    // A new preview of the file (absolute path) is in the cache.
    void previewReady(const QString& path);

private:
    void enqueue(const QString& path);
    void tick();
    // Hands queued images to the pool while it has threads for them.
    void startImageJobs();
    // Takes the first queued file; false when the queue was empty.
    bool processOne(bool synchronous);
    QImage makePreview(const QString& path) const;
    // `stored`: a pool job has already written the cache file, else it is written here.
    void finish(const QString& path, long long stamp, const QImage& image, bool stored = false);
    QString cacheFile(const QString& path, long long stamp) const;

    QString root_;
    Renderer renderer_;
    QHash<QString, QIcon> icons_;
    QHash<QString, long long> stamps_;
    QStringList queue_;
    QSet<QString> inFlight_;
    QTimer* timer_ = nullptr;
};

} // namespace orvane::editor
