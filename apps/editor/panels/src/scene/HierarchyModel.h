#pragma once

// The hierarchy panel's rows: the scene's entities in pre-order (top-level entities in
// the scene's order, each followed by its subtree) as one flat list of the rows the
// tree shows. A row carries its entity's depth, parent and place among its siblings;
// the tree draws indentation and expanders from them, so nothing here or in the view
// walks the hierarchy by recursion, and a chain of any depth builds in time linear in
// the scene. Left out: the entities under a collapsed one, and while searching those
// that neither match nor lead to a match (ancestors of a match stay, expanded).
//
// The model follows the editing model: it rebuilds on every scene replacement and
// structure change, before anyone connected later hears of them. Names longer than a
// row can show are cut (displayText), and one longer than a line edit holds cannot be
// renamed in place. The model never changes the scene: a rename in place that changes
// the name becomes renameRequested. The user's collapsed
// entities are kept by identifier across rebuilds. Main thread only; exported for the
// tests and the fuzz program.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QString>

#include <orvane/editor/UuidMetaType.h>
#include <orvane/panels/Export.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Fwd.h>

namespace orvane::editor {

class EditorContext;

inline constexpr int kUuidRole = Qt::UserRole + 1;
inline constexpr int kDepthRole = Qt::UserRole + 2;
inline constexpr int kBranchRole = Qt::UserRole + 3;

class ORVANE_PANELS_API HierarchyModel : public QAbstractListModel {
    Q_OBJECT

public:
    // Whether a row has children to show, and whether they are shown.
    enum class Branch { None, Collapsed, Expanded };

    struct Row {
        Uuid id;
        Uuid parent;          // null for a top-level entity
        int siblingIndex = 0; // place among the parent's children, or among the roots
        int depth = 0;        // 0 for a top-level entity
        Branch branch = Branch::None;
        QString text;         // the name as shown
        QString iconName;
        bool editable = true; // the name fits a line edit whole (kLineEditBytes)
    };

    explicit HierarchyModel(EditorContext& context, QObject* parent = nullptr);
    ~HierarchyModel() override;

    // The rows of the model's scene again. While searching, the ancestors of every
    // match leave the collapsed set, so that the matches show.
    void rebuild();
    // Searches the names as shown, ignoring case (empty: everything shows); rebuilds.
    void setQuery(const QString& query);
    // Shows or hides the children of the row's entity, and remembers the choice.
    void setExpanded(int row, bool expanded);
    // Expands the row's entity and every entity below it.
    void expandSubtree(int row);
    // Expands the ancestors of `id` so that its entity has a row; false when it cannot
    // have one (no such entity, or the search leaves it out).
    bool reveal(Uuid id);

    // Keeps `id`'s entity among the rows of every rebuild while it exists, its
    // ancestors expanded and whatever the search, until another (null: none) is kept:
    // the row of a rename in progress stays for its field.
    void keepShown(Uuid id);

    int rowOf(Uuid id) const; // -1 when the entity has no row
    const Row& row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    bool isCollapsed(Uuid id) const { return collapsed_.contains(id); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;

signals:
    void renameRequested(orvane::Uuid id, const QString& name);

private:
    // The rows of the subtrees of `starts` (siblings under `parent`, at `depth`).
    std::vector<Row> build(const std::vector<Entity>& starts, Uuid parent, int depth, bool applyQuery);
    void indexRows();
    // Expands every ancestor of `entity`; true when one was collapsed.
    bool expandAncestors(const Scene& scene, Entity entity);

    EditorContext* context_;
    std::vector<Row> rows_;
    std::unordered_map<Uuid, int> rowOf_;
    std::unordered_set<Uuid> collapsed_;
    QString query_;
    Uuid keptShown_;
    mutable QHash<QString, QIcon> icons_;
};

} // namespace orvane::editor
