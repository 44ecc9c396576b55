#pragma once

// The hierarchy panel's tree: one item per entity, its identifier under kUuidRole.
// It never changes the scene: an entity dragged inside the tree becomes
// reparentRequested (parent null for the top level, index -1 to append), files
// dragged in from outside become filesDropped (target null for empty space).
// Main thread only; exported for the tests.

#include <QList>
#include <QString>
#include <QTreeWidget>

#include <orvane/editor/UuidMetaType.h>
#include <orvane/panels/Export.h>

namespace orvane::editor {

inline constexpr int kUuidRole = Qt::UserRole + 1;

class ORVANE_PANELS_API HierarchyTree : public QTreeWidget {
    Q_OBJECT

public:
    explicit HierarchyTree(QWidget* parent = nullptr);
    ~HierarchyTree() override;

    // The item's entity; null for no item.
    static Uuid uuidOf(const QTreeWidgetItem* item);

signals:
    void reparentRequested(orvane::Uuid child, orvane::Uuid parent, int index);
    void filesDropped(orvane::Uuid target, QList<QString> files);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace orvane::editor
