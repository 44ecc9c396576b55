#include <orvane/panels/SceneHierarchyPanel.h>

#include <functional>

#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <orvane/appcommon/Theme.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/CreateMenu.h>
#include <orvane/panels/EntityIcon.h>
#include <orvane/scene/Scene.h>

#include "HierarchyTree.h"

namespace orvane::editor {

namespace {

// Shows the item when it or a descendant matches (expanding it for a descendant's
// match while searching); every child is visited.
bool filterItem(QTreeWidgetItem& item, const QString& query)
{
    bool descendantMatches = false;
    for (int i = 0; i < item.childCount(); ++i) {
        descendantMatches = filterItem(*item.child(i), query) || descendantMatches;
    }
    const bool matches = query.isEmpty() || item.text(0).contains(query, Qt::CaseInsensitive);
    item.setHidden(!matches && !descendantMatches);
    if (!query.isEmpty() && descendantMatches) {
        item.setExpanded(true);
    }
    return matches || descendantMatches;
}

QTreeWidgetItem* itemOf(QTreeWidget& tree, Uuid id)
{
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        if (HierarchyTree::uuidOf(*it) == id) {
            return *it;
        }
    }
    return nullptr;
}

} // namespace

SceneHierarchyPanel::SceneHierarchyPanel(EditorContext& context, QWidget* parent)
    : QWidget(parent), context_(&context)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    auto* row = new QHBoxLayout();
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search entities"));
    search_->addAction(app::theme::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    row->addWidget(search_, 1);
    auto* create = new QToolButton(this);
    create->setIcon(app::theme::icon(QStringLiteral("plus")));
    create->setToolTip(tr("Create entity"));
    create->setPopupMode(QToolButton::InstantPopup);
    auto* createMenu = new QMenu(create);
    populateCreateMenu(*createMenu, context, false);
    create->setMenu(createMenu);
    row->addWidget(create);
    layout->addLayout(row);

    tree_ = new HierarchyTree(this);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setIndentation(14);
    tree_->setIconSize(QSize(15, 15));
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setDragDropMode(QAbstractItemView::InternalMove);
    tree_->setDefaultDropAction(Qt::MoveAction);
    tree_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setUniformRowHeights(true);
    layout->addWidget(tree_, 1);

    connect(search_, &QLineEdit::textChanged, this, &SceneHierarchyPanel::applyFilter);
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &SceneHierarchyPanel::selectionToModel);
    connect(tree_, &QTreeWidget::itemChanged, this, &SceneHierarchyPanel::renamed);
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (!updating_) {
            collapsed_.insert(HierarchyTree::uuidOf(item));
        }
    });
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (!updating_) {
            collapsed_.erase(HierarchyTree::uuidOf(item));
        }
    });
    connect(tree_, &HierarchyTree::reparentRequested, this,
            [this](Uuid child, Uuid parent, int index) { context_->reparent(child, parent, index); });
    connect(tree_, &QWidget::customContextMenuRequested, this, &SceneHierarchyPanel::showContextMenu);
    connect(tree_, &HierarchyTree::filesDropped, this, &SceneHierarchyPanel::filesDropped);
    connect(context_, &EditorContext::sceneReplaced, this, &SceneHierarchyPanel::rebuild);
    connect(context_, &EditorContext::structureChanged, this, &SceneHierarchyPanel::rebuild);
    connect(context_, &EditorContext::selectionChanged, this, &SceneHierarchyPanel::syncSelection);
    rebuild();
}

SceneHierarchyPanel::~SceneHierarchyPanel() = default;

void SceneHierarchyPanel::rebuild()
{
    updating_ = true;
    tree_->clear();
    if (const Scene* scene = context_->scene()) {
        // One icon object per icon name: loading the picture per entity would cost more
        // than the rest of the item.
        QHash<QString, QIcon> icons;
        const std::function<void(Entity, QTreeWidgetItem*)> add = [&](Entity entity, QTreeWidgetItem* parent) {
            auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
            const Uuid id = scene->uuidOf(entity);
            item->setText(0, QString::fromStdString(scene->nameOf(entity)));
            const QString iconName = entityIconName(*scene, entity);
            auto icon = icons.constFind(iconName);
            if (icon == icons.constEnd()) {
                icon = icons.insert(iconName, app::theme::icon(iconName));
            }
            item->setIcon(0, *icon);
            item->setData(0, kUuidRole, QVariant::fromValue<qulonglong>(id.value()));
            item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
            for (const Entity child : scene->childrenOf(entity)) {
                add(child, item);
            }
            item->setExpanded(!collapsed_.contains(id));
        };
        for (const Entity root : scene->roots()) {
            add(root, nullptr);
        }
    }
    updating_ = false;
    applyFilter();
    syncSelection();
}

void SceneHierarchyPanel::applyFilter()
{
    const QString query = search_->text().trimmed();
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        filterItem(*tree_->topLevelItem(i), query);
    }
}

void SceneHierarchyPanel::syncSelection()
{
    updating_ = true;
    tree_->clearSelection();
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
        QTreeWidgetItem* item = *it;
        const Uuid id = HierarchyTree::uuidOf(item);
        if (!context_->isSelected(id)) {
            continue;
        }
        if (id == context_->selectedUuid()) {
            tree_->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
            tree_->scrollToItem(item);
        }
        item->setSelected(true);
    }
    updating_ = false;
}

void SceneHierarchyPanel::selectionToModel()
{
    if (updating_) {
        return;
    }
    QTreeWidgetItem* current = tree_->currentItem();
    std::vector<Uuid> selection;
    for (const QTreeWidgetItem* item : tree_->selectedItems()) {
        if (item != current) {
            selection.push_back(HierarchyTree::uuidOf(item));
        }
    }
    if (current != nullptr && current->isSelected()) {
        selection.push_back(HierarchyTree::uuidOf(current));
    }
    context_->setSelection(std::move(selection));
}

void SceneHierarchyPanel::renamed(QTreeWidgetItem* item)
{
    if (updating_) {
        return;
    }
    // Queued: the rename rebuilds the tree, which must not happen inside the tree's own
    // item signal while its editor is still committing into the item.
    QMetaObject::invokeMethod(
        this, [this, id = HierarchyTree::uuidOf(item), name = item->text(0)] { context_->renameEntity(id, name); },
        Qt::QueuedConnection);
}

void SceneHierarchyPanel::showContextMenu(const QPoint& position)
{
    const QTreeWidgetItem* hit = tree_->itemAt(position);
    // The hit entity by identifier: a change arriving while the menu is open rebuilds
    // the tree and replaces its items.
    const Uuid hitId = HierarchyTree::uuidOf(hit);
    if (hit != nullptr && !context_->isSelected(hitId)) {
        context_->select(hitId);
    }
    QMenu menu(this);
    QMenu* create = menu.addMenu(app::theme::icon(QStringLiteral("plus")),
                                 hit != nullptr ? tr("Create Child") : tr("Create"));
    populateCreateMenu(*create, *context_, hit != nullptr);
    if (hit != nullptr) {
        menu.addSeparator();
        menu.addAction(tr("Rename"), this, [this, hitId] {
            if (QTreeWidgetItem* item = itemOf(*tree_, hitId)) {
                tree_->editItem(item, 0);
            }
        });
        menu.addAction(tr("Duplicate"), QKeySequence(Qt::CTRL | Qt::Key_D), this,
                       [this] { context_->duplicateSelected(); });
        menu.addAction(tr("Unparent"), this, [this, hitId] { context_->reparent(hitId, Uuid(), -1); });
        menu.addSeparator();
        menu.addAction(app::theme::icon(QStringLiteral("trash")), tr("Delete"), QKeySequence(QKeySequence::Delete),
                       this, [this] { context_->deleteSelected(); });
    }
    menu.exec(tree_->viewport()->mapToGlobal(position));
}

} // namespace orvane::editor
