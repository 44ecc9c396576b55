/*
 * Paints a flat list of rows as a hierarchy through a delegate, and turns mouse, key and drag
 * input into calls on the row model and into signals. Two things outlive a single event: the
 * pressed entity, which a drag or drop uses up, and the row being renamed. A model reset runs in a
 * fixed order: keepOpenRename saves the field while the old rows exist, the base reset drops the
 * editors, and reopenRename opens a new field on the new row. Entities cross these steps by
 * identifier, because row numbers do not survive a rebuild.
 */
#include "HierarchyTree.h"

#include <algorithm>
#include <utility>

#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QUrl>

#include "HierarchyModel.h"

namespace orvane::editor {

namespace {

using Branch = HierarchyModel::Branch;

// An invalid index has no data, which converts to 0 and so to None; empty space therefore reads as
// a row without children.
Branch branchOf(const QModelIndex& index)
{
    return static_cast<Branch>(index.data(kBranchRole).toInt());
}

int depthOf(const QModelIndex& index)
{
    return index.data(kDepthRole).toInt();
}

// The part of a row right of its indentation and expander: icon and name.
QRect contentRect(const QRect& row, int depth)
{
    // QRect::right() is the last pixel inside, hence the + 1. In a row starting at 0, depth 2 puts
    // the expander on pixels 28 to 41 and the content from 42 on.
    return row.adjusted(HierarchyTree::expanderRect(row, depth).right() + 1 - row.left(), 0, 0, 0);
}

// Draws the indentation and the expander itself, and the icon and name as usual in
// the rest of the row.
class HierarchyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : nullptr;
        const int depth = depthOf(index);
        const QRect content = contentRect(option.rect, depth);
        if (style != nullptr) {
            // The row's selection and hover background under the indentation too.
            QStyleOptionViewItem lead(option);
            // Ends the background right where the content begins. For a row over pixels 0 to 199
            // at depth 0, content starts at 14, so the right edge moves by 14 - 199 - 1 = -186 and
            // lands on 13.
            lead.rect = option.rect.adjusted(0, 0, content.left() - option.rect.right() - 1, 0);
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &lead, painter, widget);
            if (const Branch branch = branchOf(index); branch != Branch::None) {
                // A view item's option, as a tree view draws its own branches with:
                // style sheets style the expander only for those.
                QStyleOptionViewItem arrow(option);
                arrow.rect = HierarchyTree::expanderRect(option.rect, depth);
                arrow.state |= QStyle::State_Item | QStyle::State_Children;
                // setFlag also clears the bit, so a collapsed row never inherits an open state
                // from the copied option.
                arrow.state.setFlag(QStyle::State_Open, branch == Branch::Expanded);
                style->drawPrimitive(QStyle::PE_IndicatorBranch, &arrow, painter, widget);
            }
        }
        QStyleOptionViewItem rest(option);
        rest.rect = content;
        QStyledItemDelegate::paint(painter, rest, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Only the left edge of the content matters here, so a one-pixel row at 0 is enough: depth
        // 2 adds 42 pixels to the width of icon and name.
        size.rwidth() += contentRect(QRect(0, 0, 1, 1), depthOf(index)).left();
        return size;
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        QStyleOptionViewItem rest(option);
        // Uses the rectangle that paint gives to icon and name, so the field opens over the name
        // at any depth instead of over the indentation.
        rest.rect = contentRect(option.rect, depthOf(index));
        QStyledItemDelegate::updateEditorGeometry(editor, rest, index);
    }

protected:
    // Return confirms the name at once. Left to the event loop, as by default, the
    // confirmation could reach a field that a way out already confirmed and closed.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor != nullptr && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The commit comes first because the view reads the text out of the editor, which
                // closing then releases. Returning true keeps the base filter from seeing the key
                // and committing a second time.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

bool fromOutsideWithFiles(const QDropEvent& event, const QTreeView& tree)
{
    // The source is null for a drag from another application and this tree for its own drags, so a
    // row dragged inside the tree never counts as files.
    return event.source() != &tree && event.mimeData() != nullptr && event.mimeData()->hasUrls();
}

// Files from outside are taken as a copy; anything else is left to the view.
bool acceptFiles(QDropEvent& event, const QTreeView& tree)
{
    if (!fromOutsideWithFiles(event, tree)) {
        return false;
    }
    // The action is fixed to copy before accepting. Taking the proposed action could confirm a
    // move, after which the source may delete its files.
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

enum class DropPlace { OnItem, Above, Below, Viewport };

// Where a drop lands, by the rule the view draws its drop indicator with: the top and
// bottom fifth of a row (2 to 12 pixels) mean between rows.
DropPlace dropPlace(const QTreeView& tree, const QModelIndex& target, const QPoint& position)
{
    if (!target.isValid()) {
        return DropPlace::Viewport;
    }
    const QRect rect = tree.visualRect(target);
    // A row 22 pixels high gets a margin of 4: offsets 0 to 3 mean above, 18 to 21 below, and 4 to
    // 17 on the item. The lower limit of 2 keeps the edges reachable in very low rows, and the
    // upper limit of 12 leaves tall rows mostly for dropping on the item.
    const int margin = std::clamp(static_cast<int>(rect.height() / 5.5), 2, 12);
    if (position.y() - rect.top() < margin) {
        return DropPlace::Above;
    }
    if (rect.bottom() - position.y() < margin) {
        return DropPlace::Below;
    }
    return DropPlace::OnItem;
}

} // namespace

HierarchyTree::HierarchyTree(QWidget* parent) : QTreeView(parent)
{
    // The rows are flat: the view's own tree decoration stays off, the delegate
    // draws the hierarchy.
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // The view does not take ownership of a delegate; the parent passed here is what deletes it.
    setItemDelegate(new HierarchyDelegate(this));
}

HierarchyTree::~HierarchyTree() = default;

Uuid HierarchyTree::uuidOf(const QModelIndex& index)
{
    // The identifier travels through the model's data as a 64-bit number. Callers rely on null for
    // an invalid index, for instance as the target of files dropped on empty space.
    return index.isValid() ? Uuid(index.data(kUuidRole).toULongLong()) : Uuid();
}

QRect HierarchyTree::expanderRect(const QRect& row, int depth)
{
    // Painting and hit testing both use this rectangle, so a click lands on the expander that is
    // drawn. Depth 3 shifts it by 42 pixels; depth 20 is held at 16 and shifts it by 224.
    return {row.left() + std::clamp(depth, 0, kIndentedLevels) * kIndent, row.top(), kIndent, row.height()};
}

HierarchyModel* HierarchyTree::hierarchy() const
{
    // Null without a model or with one of another class, so callers check before use.
    return qobject_cast<HierarchyModel*>(model());
}

bool HierarchyTree::toggle(const QModelIndex& index)
{
    HierarchyModel* rows = hierarchy();
    const Branch branch = branchOf(index);
    if (rows == nullptr || branch == Branch::None) {
        return false;
    }
    // The comparison gives the wanted new state: a collapsed row passes true, an expanded one
    // false.
    rows->setExpanded(index.row(), branch == Branch::Collapsed);
    return true;
}

void HierarchyTree::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // toggle is tested last, so it runs only for a left press inside the expander. A press it
    // handles neither selects nor prepares a drag; on a row without children it returns false and
    // the press goes on as an ordinary one.
    if (index.isValid() && event->button() == Qt::LeftButton &&
        expanderRect(visualRect(index), depthOf(index)).contains(event->position().toPoint()) && toggle(index)) {
        event->accept();
        return;
    }
    pressed_ = uuidOf(index);
    pressPoint_ = event->position().toPoint();
    QTreeView::mousePressEvent(event);
}

void HierarchyTree::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that ended as a plain click must not supply the entity of a later drop.
    pressed_ = Uuid();
    QTreeView::mouseReleaseEvent(event);
}

// The drag carries and pictures the pressed row alone, whatever else is selected: a
// drop moves only that entity, and the picture shows what will move.
void HierarchyTree::startDrag(Qt::DropActions supportedActions)
{
    HierarchyModel* rows = hierarchy();
    // The pressed entity's row is looked up again, as it may have moved since the press. If the
    // entity has no row any more, rowOf gives -1 and no drag starts; the current row stands in
    // only when nothing was pressed.
    const int row = rows != nullptr && pressed_.isValid() ? rows->rowOf(pressed_) : currentIndex().row();
    const QModelIndex dragged = rows != nullptr && row >= 0 ? rows->index(row) : QModelIndex();
    if (dragged.isValid() && (rows->flags(dragged) & Qt::ItemIsDragEnabled)) {
        const QRect rect = visualRect(dragged);
        auto* drag = new QDrag(this);
        drag->setMimeData(rows->mimeData({dragged}));
        drag->setPixmap(rowPicture(dragged));
        // Keeps the picture under the pointer where the row was grabbed: a press at y 47 in a row
        // whose top is 44 gives a hot spot 3 pixels down.
        drag->setHotSpot(pressPoint_ - rect.topLeft());
        // The drag runs to its drop before exec returns.
        drag->exec(supportedActions, defaultDropAction());
    }
    // A cancelled drag must not leave its entity behind for a later drop that began
    // elsewhere.
    pressed_ = Uuid();
}

QPixmap HierarchyTree::rowPicture(const QModelIndex& index) const
{
    const QRect rect = visualRect(index);
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels for a sharp picture: a row of 200 by 22 at ratio 2 needs 400 by 44.
    // Setting the ratio before the painter starts lets the delegate go on drawing in logical
    // coordinates.
    QPixmap picture(rect.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Moves the row to the picture's origin; its viewport position would put a lower row outside
    // the pixmap.
    option.rect = QRect(QPoint(0, 0), rect.size());
    option.state |= QStyle::State_Selected;
    itemDelegateForIndex(index)->paint(&painter, option, index);
    return picture;
}

void HierarchyTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton) {
        // The second press of a quick pair on an expander arrives here and not in mousePressEvent,
        // so two fast clicks still toggle twice.
        toggle(index);
    }
    QTreeView::mouseDoubleClickEvent(event);
}

bool HierarchyTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!QTreeView::edit(index, trigger, event)) {
        return false;
    }
    // Recorded only after the base class accepted the edit, so a refused one leaves an earlier
    // rename's row and hold untouched. keepShown then stops a search or a collapsed ancestor from
    // removing the row under the field.
    editing_ = index;
    if (HierarchyModel* rows = hierarchy()) {
        rows->keepShown(uuidOf(index));
    }
    return true;
}

void HierarchyTree::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (HierarchyModel* rows = hierarchy()) {
        // Released before the base class runs: with a hint to edit the next or previous item it
        // calls edit again, and a later release would drop the hold just taken for that row.
        rows->keepShown(Uuid());
    }
    QTreeView::closeEditor(editor, hint);
}

void HierarchyTree::setModel(QAbstractItemModel* model)
{
    if (QAbstractItemModel* previous = this->model()) {
        // Without this, a replaced model that lives on would still trigger keepOpenRename, and
        // setting the same model twice would connect it twice.
        disconnect(previous, &QAbstractItemModel::modelAboutToBeReset, this, nullptr);
    }
    QTreeView::setModel(model);
    if (model != nullptr) {
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &HierarchyTree::keepOpenRename);
    }
}

void HierarchyTree::reset()
{
    // The base class must first discard the old editors and leave the editing state; a field
    // opened before that would be discarded with them.
    QTreeView::reset();
    reopenRename();
}

void HierarchyTree::keepOpenRename()
{
    // The state is checked as well as the index, since editing_ stays valid after its editor has
    // closed.
    auto* field =
        state() == EditingState && editing_.isValid() ? qobject_cast<QLineEdit*>(indexWidget(editing_)) : nullptr;
    if (field == nullptr) {
        return;
    }
    // Everything is copied now, because the index and the field do not outlive the reset. The
    // shown name is among it since a removed entity has no row left to read it from.
    openRename_ = OpenRename{.id = uuidOf(editing_),
                             .shownName = editing_.data(Qt::DisplayRole).toString(),
                             .text = field->text(),
                             .cursor = field->cursorPosition(),
                             .selectionStart = field->selectionStart(),
                             .selectionLength = static_cast<int>(field->selectedText().size())};
    if (field->hasFocus()) {
        // The delegate would take the field losing the focus as the user confirming it.
        field->removeEventFilter(itemDelegateForIndex(editing_));
        // This delivers the focus-out event to the field at once, so the filter has to be gone
        // already.
        setFocus(Qt::OtherFocusReason);
    }
}

void HierarchyTree::reopenRename()
{
    if (!openRename_) {
        return;
    }
    // Emptied before anything else runs, so one saved rename is reopened at most once, even if
    // opening the field leads to another reset.
    const OpenRename open = *std::exchange(openRename_, std::nullopt);
    HierarchyModel* rows = hierarchy();
    const int row = rows != nullptr ? rows->rowOf(open.id) : -1;
    const QModelIndex index = row >= 0 ? rows->index(row) : QModelIndex();
    auto* field = index.isValid() && edit(index, AllEditTriggers, nullptr)
                      ? qobject_cast<QLineEdit*>(indexWidget(index))
                      : nullptr;
    if (field == nullptr) {
        if (rows != nullptr) {
            // The hold taken when the rename began ends here, as no field is left whose closing
            // would end it.
            rows->keepShown(Uuid());
        }
        emit renameInterrupted(open.id, open.shownName);
        return;
    }
    // The text goes in first, since setText moves the cursor to the end and clears the selection.
    field->setText(open.text);
    if (open.selectionLength <= 0) {
        field->setCursorPosition(open.cursor);
    } else if (open.cursor == open.selectionStart) {
        // A negative length selects backwards and leaves the cursor at the left end. With
        // characters 1 to 3 selected and the cursor at 1, this calls setSelection(4, -3), so Shift
        // with an arrow key continues from the same side as before.
        field->setSelection(open.selectionStart + open.selectionLength, -open.selectionLength);
    } else {
        field->setSelection(open.selectionStart, open.selectionLength);
    }
}

void HierarchyTree::commitEditing()
{
    if (state() != EditingState || !editing_.isValid()) {
        return;
    }
    if (QWidget* editor = indexWidget(editing_)) {
        // Commits while the editor still exists, then closes it; NoHint keeps the view from
        // opening an editor on a neighbouring row.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void HierarchyTree::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    HierarchyModel* rows = hierarchy();
    // During a rename the keys below must not expand or collapse rows, so the base class gets
    // them.
    if (!current.isValid() || rows == nullptr || state() == EditingState) {
        QTreeView::keyPressEvent(event);
        return;
    }
    const Branch branch = branchOf(current);
    switch (event->key()) {
    case Qt::Key_Right:
        if (branch == Branch::Collapsed) {
            rows->setExpanded(current.row(), true);
        } else if (branch == Branch::Expanded) {
            // Rows are in pre-order, so the row right after an expanded one is its first child.
            setCurrentIndex(current.siblingAtRow(current.row() + 1));
        }
        break;
    case Qt::Key_Left:
        if (branch == Branch::Expanded) {
            rows->setExpanded(current.row(), false);
        } else if (const int parent = rows->rowOf(rows->row(current.row()).parent); parent >= 0) {
            // A top-level row has a null parent, for which rowOf gives -1, so Left stays where it
            // is.
            setCurrentIndex(current.siblingAtRow(parent));
        }
        break;
    case Qt::Key_Plus:
        // Unlike Right, this never moves the current row, also when the row is already expanded.
        rows->setExpanded(current.row(), true);
        break;
    case Qt::Key_Minus:
        rows->setExpanded(current.row(), false);
        break;
    // The view's own handling would expand its items, but in a flat list none has children; the
    // model has to do it.
    case Qt::Key_Asterisk:
        rows->expandSubtree(current.row());
        break;
    default:
        QTreeView::keyPressEvent(event);
        // Leaves before the accept below, so the base class decides whether an unhandled key
        // travels on to the parent widget.
        return;
    }
    event->accept();
}

void HierarchyTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptFiles(*event, *this)) {
        QTreeView::dragEnterEvent(event);
    }
}

void HierarchyTree::dragMoveEvent(QDragMoveEvent* event)
{
    // Answered anew on every move; the base class would judge the files by what the model accepts.
    if (!acceptFiles(*event, *this)) {
        QTreeView::dragMoveEvent(event);
    }
}

void HierarchyTree::dropEvent(QDropEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (acceptFiles(*event, *this)) {
        QList<QString> files;
        for (const QUrl& url : event->mimeData()->urls()) {
            // Web addresses and other URLs that are not local are skipped, so the list sent can be
            // empty.
            if (url.isLocalFile()) {
                files.append(url.toLocalFile());
            }
        }
        emit filesDropped(uuidOf(indexAt(position)), files);
        return;
    }

    // Not the current row: a rebuild since the press makes the primary selection current.
    const Uuid dragged = pressed_.isValid() ? pressed_ : uuidOf(currentIndex());
    // Cleared before any return or signal, so one press serves one drop.
    pressed_ = Uuid();
    HierarchyModel* rows = hierarchy();
    if (!dragged.isValid() || rows == nullptr) {
        event->ignore();
        return;
    }
    const QModelIndex target = indexAt(position);
    const DropPlace place = dropPlace(*this, target, position);
    // These defaults stand for a drop on empty space: append at the top level. A drop on a row
    // changes only the parent, so the entity is appended to that row's children.
    Uuid parent;
    int index = -1;
    if (place == DropPlace::OnItem) {
        parent = uuidOf(target);
    } else if (place != DropPlace::Viewport) {
        const HierarchyModel::Row& row = rows->row(target.row());
        parent = row.parent;
        // Beside a sibling with index 2, above gives 2 and below gives 3, counted with the dragged
        // entity still in its old place. Below an expanded row also means its next sibling, not
        // its first child.
        index = row.siblingIndex + (place == DropPlace::Below ? 1 : 0);
    }
    // The model moves the entity and the rebuilt tree shows it; the view moves nothing.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    emit reparentRequested(dragged, parent, index);
}

} // namespace orvane::editor
