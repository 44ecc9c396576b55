#pragma once

// The recent-projects registry as a flat list for the hub's project grid: what each
// card and the details panel show. Descriptors are read once per reload (a damaged
// one leaves its fields empty, the project still counts as present); thumbnails are
// read on first request and kept until the next reload or invalidateThumbnails.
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
    ProjectRegistry& registry_;
    mutable std::vector<Entry> entries_; // the thumbnail is filled on first request
};

} // namespace orvane::app
