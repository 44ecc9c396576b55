#pragma once

// The scene as a tree: top-level entities in the scene's order, children under their
// parents, each with its name and icon. The tree's selection and the editing model's
// follow each other (the item with the keyboard focus is the primary); a search field
// shows the entities whose names contain the text, with their ancestors; entities are
// renamed in place, created from the "+" button or the context menu, duplicated,
// unparented and deleted from the context menu, and reparented by dragging. Files
// dragged in from outside are reported by filesDropped. Every change goes through the
// model; the rows are rebuilt on each structure change, without recursion on the
// hierarchy's depth, and keep the entities the user collapsed collapsed. Names are
// shown cut to what a row can hold (the stored names stay whole). A name typed in
// place reaches the scene from the event loop, or at once when the editing model
// finishes pending edits; one being typed survives other participants' changes, and
// when one deletes that entity the field closes and statusMessage says so. Main
// thread only.

#include <utility>
#include <vector>

#include <QList>
#include <QString>
#include <QWidget>

#include <orvane/editor/UuidMetaType.h>
#include <orvane/panels/Export.h>

class QLineEdit;
class QPoint;

namespace orvane::editor {

class EditorContext;
class HierarchyModel;
class HierarchyTree;

class ORVANE_PANELS_API SceneHierarchyPanel : public QWidget {
    Q_OBJECT

public:
    SceneHierarchyPanel(EditorContext& context, QWidget* parent);
    ~SceneHierarchyPanel() override;

    HierarchyTree* tree() const { return tree_; }

signals:
    // Files dropped onto the entity `target` (null: onto empty space).
    void filesDropped(orvane::Uuid target, QList<QString> files);
    // Something the user should know, for the window's status bar.
    void statusMessage(const QString& text);

private:
    void applyPendingRenames();
    void applyFilter();
    void syncSelection();
    void showContextMenu(const QPoint& position);
    void selectionToModel();

    EditorContext* context_;
    HierarchyModel* model_ = nullptr;
    HierarchyTree* tree_ = nullptr;
    QLineEdit* search_ = nullptr;
    bool updating_ = false;
    // Renames committed in the tree, in order, not yet applied.
    std::vector<std::pair<Uuid, QString>> pendingRenames_;
};

} // namespace orvane::editor
