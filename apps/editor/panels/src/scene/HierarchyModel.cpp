/*
 * Presents the scene's entity tree as a flat list of rows, each with its depth and branch state.
 * `rebuild` makes all rows anew when the scene or its structure changes or a query is set, while
 * `setExpanded` splices just one subtree in or out; both take new rows from `build`. `collapsed_`
 * holds the ids of closed entities and so carries over from one rebuild to the next, and `rowOf_`
 * must be re-indexed after each change to `rows_`. The model doesn't edit the scene: a rename
 * leaves as a signal.
 */
#include "HierarchyModel.h"

#include <algorithm>
#include <limits>

#include <orvane/appcommon/Theme.h>
#include <orvane/core/DisplayText.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/EntityIcon.h>
#include <orvane/scene/Scene.h>
#include <orvane/widgets/LongText.h>

namespace orvane::editor {

namespace {

constexpr std::uint32_t kNoNode = std::numeric_limits<std::uint32_t>::max();

// One entity of the walked subtrees, in pre-order; `end` is one past its subtree.
struct Node {
    Entity entity;
    std::uint32_t parent;
    std::uint32_t end;
    int depth;
    int siblingIndex;
    bool kept;       // shows: no search, a match, or leads to a match
    bool keptChild;  // has a child that shows
};

QString shownName(const Scene& scene, Entity entity)
{
    return QString::fromStdString(displayText(scene.nameOf(entity)));
}

} // namespace

HierarchyModel::HierarchyModel(EditorContext& context, QObject* parent) : QAbstractListModel(parent), context_(&context)
{
    connect(context_, &EditorContext::sceneReplaced, this, &HierarchyModel::rebuild);
    connect(context_, &EditorContext::structureChanged, this, &HierarchyModel::rebuild);
    rebuild();
}

HierarchyModel::~HierarchyModel() = default;

// Walks the subtrees of `starts`, settles which nodes show, then emits the visible rows in order.
// `parent` and `depth` give the place of the starts, so an expanded branch can be built alone.
// `applyQuery` lets a search open the closed branches that lead to matches; `setExpanded` passes
// false, so closed branches deeper down stay closed.
std::vector<HierarchyModel::Row> HierarchyModel::build(const std::vector<Entity>& starts, Uuid parent, int depth,
                                                       bool applyQuery)
{
    const Scene& scene = *context_->scene();
    std::vector<Node> nodes;
    // The subtrees in pre-order, by an explicit stack: children pushed last to first.
    struct Pending {
        Entity entity;
        std::uint32_t parent;
        int depth;
        int siblingIndex;
    };
    std::vector<Pending> stack;
    for (std::size_t i = starts.size(); i-- > 0;) {
        stack.push_back({starts[i], kNoNode, depth, static_cast<int>(i)});
    }
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        const auto self = static_cast<std::uint32_t>(nodes.size());
        nodes.push_back({next.entity, next.parent, self + 1, next.depth, next.siblingIndex, true, false});
        const std::vector<Entity>& children = scene.childrenOf(next.entity);
        for (std::size_t i = children.size(); i-- > 0;) {
            stack.push_back({children[i], self, next.depth + 1, static_cast<int>(i)});
        }
    }

    // Searching keeps matches and their ancestors; the shown names are read once.
    const bool searching = !query_.isEmpty();
    std::vector<QString> texts(searching ? nodes.size() : 0);
    if (searching) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            texts[i] = shownName(scene, nodes[i].entity);
            // The entity given to `keepShown` stays in the list even when its name doesn't match.
            nodes[i].kept =
                texts[i].contains(query_, Qt::CaseInsensitive) || scene.uuidOf(nodes[i].entity) == keptShown_;
        }
    }
    // Children come after their parent: walking backwards finishes every subtree
    // before its root is reached.
    for (std::size_t i = nodes.size(); i-- > 0;) {
        const Node& node = nodes[i];
        if (node.parent == kNoNode) {
            continue;
        }
        Node& up = nodes[node.parent];
        // Take R with children A and B, and A1 under A: the order is R 0, A 1, A1 2, B 3. Going
        // backwards, B raises R's end to 4, A1 raises A's to 3, and A leaves R's at 4.
        up.end = std::max(up.end, node.end);
        up.keptChild = up.keptChild || node.kept;
        up.kept = up.kept || node.kept;
    }

    std::vector<Row> rows;
    for (std::size_t i = 0; i < nodes.size();) {
        const Node& node = nodes[i];
        if (!node.kept) {
            // Nothing below a dropped node is kept either, so its whole subtree is skipped.
            i = node.end;
            continue;
        }
        const Uuid id = scene.uuidOf(node.entity);
        if (applyQuery && searching && node.keptChild) {
            // The mark is erased, not just ignored, so a branch opened by a search is still open
            // after the query is cleared.
            collapsed_.erase(id);
        }
        Row row;
        row.id = id;
        row.parent = node.parent == kNoNode ? parent : scene.uuidOf(nodes[node.parent].entity);
        row.siblingIndex = node.siblingIndex;
        row.depth = node.depth;
        const bool expanded = node.keptChild && !collapsed_.contains(id);
        row.branch = !node.keptChild ? Branch::None : expanded ? Branch::Expanded : Branch::Collapsed;
        // The loop visits an index at most once, so its text can be moved out.
        row.text = searching ? std::move(texts[i]) : shownName(scene, node.entity);
        row.iconName = entityIconName(scene, node.entity);
        // A name longer than the line edit's limit can't be renamed in place.
        row.editable = scene.nameOf(node.entity).size() <= kLineEditBytes;
        rows.push_back(std::move(row));
        i = expanded ? i + 1 : node.end;
    }
    return rows;
}

void HierarchyModel::indexRows()
{
    rowOf_.clear();
    rowOf_.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rowOf_.emplace(rows_[i].id, static_cast<int>(i));
    }
}

void HierarchyModel::rebuild()
{
    beginResetModel();
    rows_.clear();
    if (const Scene* scene = context_->scene()) {
        // Opens the way to the kept entity first, because `build` reads `collapsed_`.
        if (const Entity kept = keptShown_.isValid() ? scene->findByUuid(keptShown_) : Entity(nullEntity);
            !isNull(kept)) {
            expandAncestors(*scene, kept);
        }
        rows_ = build(scene->roots(), Uuid(), 0, true);
    }
    indexRows();
    endResetModel();
}

void HierarchyModel::setQuery(const QString& query)
{
    query_ = query;
    rebuild();
}

void HierarchyModel::setExpanded(int row, bool expanded)
{
    if (row < 0 || row >= rowCount() || rows_[static_cast<std::size_t>(row)].branch == Branch::None) {
        return;
    }
    Row& shown = rows_[static_cast<std::size_t>(row)];
    if (expanded) {
        collapsed_.erase(shown.id);
    } else {
        collapsed_.insert(shown.id);
    }
    if ((shown.branch == Branch::Expanded) == expanded) {
        return;
    }
    const auto first = static_cast<std::size_t>(row) + 1;
    if (!expanded) {
        // Rows are in pre-order, so the subtree is the run of deeper rows that follows: with
        // depths 1, 2, 3, 1 from row 2 on, rows 3 and 4 go.
        std::size_t end = first;
        while (end < rows_.size() && rows_[end].depth > shown.depth) {
            ++end;
        }
        shown.branch = Branch::Collapsed;
        if (end > first) {
            beginRemoveRows({}, static_cast<int>(first), static_cast<int>(end) - 1);
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(first),
                        rows_.begin() + static_cast<std::ptrdiff_t>(end));
            // Indexed before the end call, whose signal may make listeners ask `rowOf`.
            indexRows();
            endRemoveRows();
        }
    } else {
        const Scene* scene = context_->scene();
        const Entity entity = scene != nullptr ? scene->findByUuid(shown.id) : Entity(nullEntity);
        if (isNull(entity)) {
            return;
        }
        std::vector<Row> children = build(scene->childrenOf(entity), shown.id, shown.depth + 1, false);
        // Set before the insertion, which may reallocate `rows_` and leave `shown` dangling.
        shown.branch = Branch::Expanded;
        if (!children.empty()) {
            beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + children.size()) - 1);
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(children.begin()),
                         std::make_move_iterator(children.end()));
            indexRows();
            endInsertRows();
        }
    }
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {kBranchRole});
}

// Closing the row, clearing the collapsed marks of the whole subtree and opening it again brings
// in all the rows with one insertion instead of one for each branch.
void HierarchyModel::expandSubtree(int row)
{
    if (row < 0 || row >= rowCount()) {
        return;
    }
    const Scene* scene = context_->scene();
    const Entity top = scene != nullptr ? scene->findByUuid(rows_[static_cast<std::size_t>(row)].id) : nullEntity;
    if (isNull(top)) {
        return;
    }
    setExpanded(row, false);
    std::vector<Entity> stack{top};
    while (!stack.empty()) {
        const Entity entity = stack.back();
        stack.pop_back();
        collapsed_.erase(scene->uuidOf(entity));
        const std::vector<Entity>& children = scene->childrenOf(entity);
        stack.insert(stack.end(), children.begin(), children.end());
    }
    setExpanded(row, true);
}

// Returns whether the entity has a row in the end. Opening its ancestors may not be enough: a
// search that leaves it out still hides it, and the result is then false.
bool HierarchyModel::reveal(Uuid id)
{
    if (rowOf(id) >= 0) {
        return true;
    }
    const Scene* scene = context_->scene();
    const Entity entity = scene != nullptr && id.isValid() ? scene->findByUuid(id) : Entity(nullEntity);
    if (isNull(entity)) {
        return false;
    }
    if (expandAncestors(*scene, entity)) {
        rebuild();
    }
    return rowOf(id) >= 0;
}

bool HierarchyModel::expandAncestors(const Scene& scene, Entity entity)
{
    bool opened = false;
    for (Entity up = scene.parentOf(entity); !isNull(up); up = scene.parentOf(up)) {
        // `erase` stands first so that it runs for each ancestor; with `opened` first, the short
        // circuit would skip it after the first hit.
        opened = collapsed_.erase(scene.uuidOf(up)) > 0 || opened;
    }
    return opened;
}

// Takes effect at the next rebuild; this call changes no rows.
void HierarchyModel::keepShown(Uuid id)
{
    keptShown_ = id;
}

int HierarchyModel::rowOf(Uuid id) const
{
    const auto found = rowOf_.find(id);
    return found != rowOf_.end() ? found->second : -1;
}

int HierarchyModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children in a list model; the tree shows only through the depth values.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant HierarchyModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Row& shown = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shown.text;
    case Qt::EditRole: {
        // The whole name: a rename in place edits it, not its cut.
        const Scene* scene = context_->scene();
        const Entity entity = scene != nullptr ? scene->findByUuid(shown.id) : Entity(nullEntity);
        return isNull(entity) || !shown.editable ? shown.text : QString::fromStdString(scene->nameOf(entity));
    }
    case Qt::DecorationRole: {
        // Icons are cached by name, so rows with the same icon share one theme lookup.
        auto icon = icons_.constFind(shown.iconName);
        if (icon == icons_.constEnd()) {
            icon = icons_.insert(shown.iconName, app::theme::icon(shown.iconName));
        }
        return *icon;
    }
    case kUuidRole:
        return QVariant::fromValue<qulonglong>(shown.id.value());
    case kDepthRole:
        return shown.depth;
    case kBranchRole:
        return static_cast<int>(shown.branch);
    default:
        return {};
    }
}

bool HierarchyModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount()) {
        return false;
    }
    const Row& shown = row(index.row());
    if (const QString name = value.toString(); shown.editable && name != data(index, Qt::EditRole).toString()) {
        // The rows aren't touched here; the new name shows once a rebuild reads it from the scene.
        emit renameRequested(shown.id, name);
    }
    return true;
}

Qt::ItemFlags HierarchyModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        // The invalid index stands for the space outside the rows, so a drop there is allowed too.
        return Qt::ItemIsDropEnabled;
    }
    const Qt::ItemFlags flags =
        Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return row(index.row()).editable ? flags | Qt::ItemIsEditable : flags;
}

Qt::DropActions HierarchyModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

} // namespace orvane::editor
