/*
 * Keeps a filtered tree of the scene's entities and the editor context's selection in step, and
 * turns the user's actions on rows into calls on the context. Changes in the context reach the
 * tree through syncSelection, and the user's selection goes back through selectionToModel;
 * `updating_` stops the first from setting off the second. Entities are carried by identifier
 * rather than by row, because rows are rebuilt while menus, editors and queued calls are still
 * pending. Renames wait in `pendingRenames_` until the event loop, or a request to finish edits,
 * applies them.
 */
#include "scene/SceneHierarchyPanel.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <orvane/appcommon/Theme.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/CreateMenu.h>
#include <orvane/panels/ScenePanels.h>
#include <orvane/scene/Scene.h>

#include "HierarchyModel.h"
#include "HierarchyTree.h"

namespace orvane::editor {

SceneHierarchyPanel::SceneHierarchyPanel(EditorContext& context, QWidget* parent) : QWidget(parent), context_(&context)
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
    // Here the last argument is false, while the context menu passes true when it was opened on a
    // row and offers to create a child.
    populateCreateMenu(*createMenu, context, false);
    create->setMenu(createMenu);
    row->addWidget(create);
    layout->addLayout(row);

    // The model follows the editing model by itself; connected first, it has its rows
    // for the scene before the selection below is copied into them.
    model_ = new HierarchyModel(context, this);
    tree_ = new HierarchyTree(this);
    // setModel gives the tree a new selection model, so the connection to selectionModel() further
    // down has to come after it.
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    tree_->setIconSize(QSize(15, 15));
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setDragDropMode(QAbstractItemView::InternalMove);
    tree_->setDefaultDropAction(Qt::MoveAction);
    tree_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setUniformRowHeights(true);
    layout->addWidget(tree_, 1);

    connect(search_, &QLineEdit::textChanged, this, &SceneHierarchyPanel::applyFilter);
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SceneHierarchyPanel::selectionToModel);
    // A rename rebuilds the rows, which must not happen while the tree's editor is still
    // committing into one: it waits for the event loop. Events already waiting there (a
    // click on Leave Session) may take the scene first, so the editing model can ask for
    // the name being typed or committed now.
    connect(model_, &HierarchyModel::renameRequested, this, [this](Uuid id, const QString& name) {
        // Appended rather than overwritten, since a second rename can be committed before the
        // queued call runs; each commit queues its own call, and the later ones may find the list
        // empty.
        pendingRenames_.emplace_back(id, name);
        QMetaObject::invokeMethod(this, &SceneHierarchyPanel::applyPendingRenames, Qt::QueuedConnection);
    });
    // The order matters: commitEditing can add the name still being typed to `pendingRenames_`,
    // and the call after it applies that name at once, while the scene is still there. The call
    // already queued then finds nothing to do.
    connect(context_, &EditorContext::finishingEdits, this, [this] {
        tree_->commitEditing();
        applyPendingRenames();
    });
    connect(tree_, &HierarchyTree::reparentRequested, this,
            [this](Uuid child, Uuid parent, int index) { context_->reparent(child, parent, index); });
    connect(tree_, &QWidget::customContextMenuRequested, this, &SceneHierarchyPanel::showContextMenu);
    connect(tree_, &HierarchyTree::filesDropped, this, &SceneHierarchyPanel::filesDropped);
    connect(tree_, &HierarchyTree::renameInterrupted, this, [this](Uuid id, const QString& shownName) {
        const Scene* scene = context_->scene();
        // Tells the two causes apart for the message: the entity no longer exists, or it does but
        // its row can't be edited any more.
        const bool gone = scene == nullptr || isNull(scene->findByUuid(id));
        emit statusMessage(gone ? tr("\u201c%1\u201d was deleted while you were renaming it.").arg(shownName)
                                : tr("\u201c%1\u201d can no longer be renamed here; the name you typed was not "
                                     "applied.")
                                      .arg(shownName));
    });
    // These come after the model was constructed with its own connections, and Qt calls slots in
    // the order of connection, so the rows are up to date when syncSelection looks them up.
    connect(context_, &EditorContext::sceneReplaced, this, &SceneHierarchyPanel::syncSelection);
    connect(context_, &EditorContext::structureChanged, this, &SceneHierarchyPanel::syncSelection);
    connect(context_, &EditorContext::selectionChanged, this, &SceneHierarchyPanel::syncSelection);
    syncSelection();
}

SceneHierarchyPanel::~SceneHierarchyPanel() = default;

void SceneHierarchyPanel::applyPendingRenames()
{
    // The list is taken out and left empty before the first rename, so a call that comes back
    // here, or a rename added meanwhile, neither repeats an entry nor disturbs the loop.
    for (const auto& [id, name] : std::exchange(pendingRenames_, {})) {
        context_->renameEntity(id, name);
    }
}

void SceneHierarchyPanel::applyFilter()
{
    // The query changes which rows exist, so the selection is copied into them again. An entity
    // that the filter hides stays selected in the context until the user changes the selection in
    // the tree.
    model_->setQuery(search_->text().trimmed());
    syncSelection();
}

void SceneHierarchyPanel::syncSelection()
{
    // Selecting rows below emits selectionChanged at once. Without this flag selectionToModel
    // would write the tree's half-copied selection back and drop the entities that have no row.
    updating_ = true;
    const Uuid primary = context_->selectedUuid();
    // The primary shows: the ancestors that hide it are expanded.
    model_->reveal(primary);
    std::vector<int> rows;
    for (const Uuid id : context_->selection()) {
        // A negative row means that the entity isn't shown at present, so it is left out of the
        // tree's selection only.
        if (const int row = model_->rowOf(id); row >= 0) {
            rows.push_back(row);
        }
    }
    // Neighbouring rows as one range each: a selection of a whole large scene stays cheap.
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    // Each pass takes the longest run starting at `i`: sorted rows 2, 3, 4, 7 become the ranges 2
    // to 4 and 7 to 7. The ends are inclusive, hence the step to `last + 1`.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) {
            ++last;
        }
        selection.select(model_->index(rows[i]), model_->index(rows[last]));
        i = last + 1;
    }
    QItemSelectionModel* selected = tree_->selectionModel();
    // Replaces the old selection in one step; an empty selection simply clears the tree.
    selected->select(selection, QItemSelectionModel::ClearAndSelect);
    if (const int row = model_->rowOf(primary); row >= 0) {
        // NoUpdate moves the keyboard focus to the primary without touching the selection just
        // made; the default behaviour of the view could reduce it to one row.
        selected->setCurrentIndex(model_->index(row), QItemSelectionModel::NoUpdate);
        tree_->scrollTo(model_->index(row));
    }
    updating_ = false;
}

void SceneHierarchyPanel::selectionToModel()
{
    if (updating_) {
        return;
    }
    // The focused row is skipped in the loop and appended last, which marks it as the primary:
    // rows A, B, C with B focused give A, C, B. Focus alone doesn't select, so a current row that
    // was just deselected with Ctrl is left out.
    const QModelIndex current = tree_->currentIndex();
    QItemSelectionModel* selected = tree_->selectionModel();
    std::vector<Uuid> selection;
    for (const QModelIndex& index : selected->selectedRows()) {
        if (index != current) {
            selection.push_back(HierarchyTree::uuidOf(index));
        }
    }
    if (current.isValid() && selected->isSelected(current)) {
        selection.push_back(HierarchyTree::uuidOf(current));
    }
    context_->setSelection(std::move(selection));
}

void SceneHierarchyPanel::showContextMenu(const QPoint& position)
{
    const QModelIndex at = tree_->indexAt(position);
    const bool hit = at.isValid();
    // The hit entity by identifier: a change arriving while the menu is open rebuilds
    // the rows.
    const Uuid hitId = HierarchyTree::uuidOf(at);
    // A row outside the selection becomes the selection, while a row inside it leaves the others
    // selected, so Duplicate and Delete act on all of them.
    if (hit && !context_->isSelected(hitId)) {
        context_->select(hitId);
    }
    QMenu menu(this);
    QMenu* create = menu.addMenu(app::theme::icon(QStringLiteral("plus")), hit ? tr("Create Child") : tr("Create"));
    populateCreateMenu(*create, *context_, hit);
    if (hit) {
        menu.addSeparator();
        menu.addAction(tr("Rename"), this, [this, hitId] {
            // Looked up when the action fires, because the row may have moved or gone while the
            // menu was open; in the latter case nothing happens.
            if (const int row = model_->rowOf(hitId); row >= 0) {
                tree_->edit(model_->index(row));
            }
        });
        menu.addAction(tr("Duplicate"), QKeySequence(Qt::CTRL | Qt::Key_D), this,
                       [this] { context_->duplicateSelected(); });
        // Acts on the clicked entity alone, unlike Duplicate and Delete. The null identifier
        // stands for no parent, and -1 gives no particular position.
        menu.addAction(tr("Unparent"), this, [this, hitId] { context_->reparent(hitId, Uuid(), -1); });
        menu.addSeparator();
        menu.addAction(app::theme::icon(QStringLiteral("trash")), tr("Delete"), QKeySequence(QKeySequence::Delete),
                       this, [this] { context_->deleteSelected(); });
    }
    // Blocks in a nested event loop until the menu closes, which is why a menu on the stack is
    // enough and why the scene can change meanwhile. The position is in the viewport's
    // coordinates, not the tree's.
    menu.exec(tree_->viewport()->mapToGlobal(position));
}

// Returns the panel without a parent, so the caller must place it in a parent or delete it. The
// panel is also the context of both connections, which therefore end with it. Both functions must
// hold a target, since the signals call them without a check.
QWidget* makeSceneHierarchyPanel(EditorContext& context,
                                 std::function<void(Uuid target, const QList<QString>& files)> filesDropped,
                                 std::function<void(const QString& text)> showStatus)
{
    auto* panel = new SceneHierarchyPanel(context, nullptr);
    QObject::connect(panel, &SceneHierarchyPanel::filesDropped, panel, std::move(filesDropped));
    QObject::connect(panel, &SceneHierarchyPanel::statusMessage, panel, std::move(showStatus));
    return panel;
}

} // namespace orvane::editor
