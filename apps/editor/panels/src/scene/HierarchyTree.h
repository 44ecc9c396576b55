#pragma once

// The hierarchy panel's tree: a view of a HierarchyModel's flat rows that draws each
// row indented by its depth (up to kIndentedLevels levels; deeper rows keep that
// indent) with an expander before rows that have children. The expander, a double
// click, Right and Left, + and -, and * (everything below) expand and collapse through
// the model; Left on a row without shown children goes to its parent.
// It never changes the scene: an entity dragged inside the tree becomes
// reparentRequested (parent null for the top level, index -1 to append), files
// dragged in from outside become filesDropped (target null for empty space). The
// dragged entity is the one pressed when the drag began, kept by identifier, as the
// rows may be rebuilt before the drop (a session peer's change); one gone by then is
// refused by the editing model. A drop that no press here began moves the current
// row's entity. A drag carries and pictures that one row, also out of a selection of
// several: what the picture shows is what the drop moves.
// A rename in place outlives the rows it was opened on: when they are rebuilt (a
// session peer's change) the field opens again on its entity's new row with the text,
// cursor and selection the user had, and keeps the focus; when the entity is gone, the
// field closes and renameInterrupted tells why.
// Main thread only; exported for the tests.

#include <optional>

#include <QAbstractItemDelegate>
#include <QList>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QTreeView>

#include <orvane/editor/UuidMetaType.h>
#include <orvane/panels/Export.h>

namespace orvane::editor {

class HierarchyModel;

class ORVANE_PANELS_API HierarchyTree : public QTreeView {
    Q_OBJECT

public:
    static constexpr int kIndent = 14;
    static constexpr int kIndentedLevels = 16;

    explicit HierarchyTree(QWidget* parent = nullptr);
    ~HierarchyTree() override;

    using QTreeView::edit;

    void setModel(QAbstractItemModel* model) override;
    void reset() override;

    // The row's entity; null for no row.
    static Uuid uuidOf(const QModelIndex& index);
    // Where the expander of a row at `depth` sits within the row's rectangle.
    static QRect expanderRect(const QRect& row, int depth);

    // Commits the name being typed in a row, if any, and closes its editor: the view
    // commits a Return itself only from the event loop, after what already waited there.
    void commitEditing();

signals:
    void reparentRequested(orvane::Uuid child, orvane::Uuid parent, int index);
    void filesDropped(orvane::Uuid target, QList<QString> files);
    // The rows were rebuilt while the entity `id`, shown as `shownName`, was being
    // renamed, and it has no row to rename in any more: what was typed is dropped.
    void renameInterrupted(orvane::Uuid id, const QString& shownName);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    HierarchyModel* hierarchy() const;
    // The row as the drag shows it: drawn by the delegate, selected.
    QPixmap rowPicture(const QModelIndex& index) const;
    // Expands or collapses the row of `index` when it has children; false when not.
    bool toggle(const QModelIndex& index);

    // A rename in place as the user left it when the rows were about to be rebuilt.
    struct OpenRename {
        Uuid id;
        QString shownName;
        QString text;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };
    // Before the rows go: what the open rename field holds, its focus given to the tree
    // without confirming anything.
    void keepOpenRename();
    // Once the rows are back: the field again, as it was.
    void reopenRename();

    QPersistentModelIndex editing_; // the row an editor was last opened on
    std::optional<OpenRename> openRename_;
    Uuid pressed_;      // the entity under the press that may start a drag; null when none
    QPoint pressPoint_; // where that press was, in the viewport
};

} // namespace orvane::editor
