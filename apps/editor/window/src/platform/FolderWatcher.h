#pragma once

// Watches folders (never single files) and says which one changed, like
// QFileSystemWatcher::directoryChanged, but also for files rewritten in place or
// appended to: Qt's own watcher on this platform misses those, so a texture saved
// over itself would never be noticed. A folder counts as changed when a file in it
// is closed after writing, created, deleted, moved in or out, or has its attributes
// changed, and when the folder itself is deleted or moved away (it is then no longer
// watched).
//
// Notifications come through the event loop, at most one per folder for each batch
// of system events read. When the system's event queue overflows, every watched
// folder is announced, so the owner rescans them all. Links to folders are never
// followed: adding one fails. Reading is bounded: a fixed buffer and a fixed number of
// reads per wake-up, the rest at the next one.
//
// Main thread only (the thread that made it).

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <orvane/editor/Export.h>

class QSocketNotifier;

namespace orvane::editor {

class ORVANE_EDITOR_API FolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    // False for a path that is not a folder (a link to one included), one already
    // watched, or when the system refuses another watch (its limit is logged once).
    bool addPath(const QString& folder);
    // The folders that could not be added.
    QStringList addPaths(const QStringList& folders);
    bool removePath(const QString& folder);
    bool contains(const QString& folder) const { return watches_.contains(folder); }
    // In no particular order.
    QStringList directories() const { return watches_.keys(); }

signals:
    void directoryChanged(const QString& folder);

private:
    void readEvents();
    // Drops a watch the system has already ended.
    void forget(int watch);

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QHash<QString, int> watches_;     // folder -> watch descriptor
    QHash<int, QStringList> folders_; // watch descriptor -> its folders (one folder can have two names)
    bool limitLogged_ = false;
};

} // namespace orvane::editor
