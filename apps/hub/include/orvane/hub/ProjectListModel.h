#pragma once

// The recent-projects registry as a flat list for the hub's project grid: what each
// card and the details panel show. Descriptors are read once per reload, capped (a
// damaged one leaves its fields empty, the project still counts as present).
// Thumbnails are read and decoded on Qt's global thread pool on first request: the
// placeholder shows until the picture is ready, which is announced as a change of
// the thumbnail role; the result is kept until the next reload or
// invalidateThumbnails. A project's picture that is no readable file (a FIFO, a
// device, a file too large) keeps the placeholder and never holds up the window.
// GUI thread only.

#include <cstdint>
#include <vector>

#include <QAbstractListModel>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <orvane/hub/Export.h>

namespace orvane {
class ProjectRegistry;
}

namespace orvane::app {

class ORVANE_HUB_API ProjectListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        DescriptorPathRole,
        FolderRole,
        LastOpenedRole,
        ExistsRole,
        ThumbnailRole,
        DescriptionRole,
        EngineVersionRole,
        CreatedRole,
    };

    static constexpr QSize kThumbnailSize{320, 180};

    struct Entry {
        QString name;
        QString descriptorPath;
        QString folder;
        std::int64_t lastOpened = 0;
        bool exists = false;
        QString description;
        QString engineVersion;
        std::int64_t created = 0;
        QPixmap thumbnail;
        bool pictureRequested = false; // its picture is being read, or was
    };

    // The registry is not owned and must outlive the model.
    ProjectListModel(ProjectRegistry& registry, QObject* parent = nullptr);

    // Rebuilds every entry from the registry (a model reset).
    void reload();
    // The first entry with exactly this descriptor path (case and separators count).
    QModelIndex indexOf(const QString& descriptorPath) const;
    void invalidateThumbnails();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void requestPicture(std::size_t row) const;

    ProjectRegistry& registry_;
    mutable std::vector<Entry> entries_; // the thumbnail is filled on first request
    // Counts reloads and invalidations, so a picture read for an older list is dropped.
    std::uint64_t generation_ = 0;
};

} // namespace orvane::app
