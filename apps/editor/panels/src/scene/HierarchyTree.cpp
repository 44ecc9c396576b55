#include "HierarchyTree.h"

#include <algorithm>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace orvane::editor {

namespace {

bool fromOutsideWithFiles(const QDropEvent& event, const QTreeWidget& tree)
{
    return event.source() != &tree && event.mimeData() != nullptr && event.mimeData()->hasUrls();
}

// Files from outside are taken as a copy; anything else is left to the view.
bool acceptFiles(QDropEvent& event, const QTreeWidget& tree)
{
    if (!fromOutsideWithFiles(event, tree)) {
        return false;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

enum class DropPlace { OnItem, Above, Below, Viewport };

// Where a drop lands, by the rule the view draws its drop indicator with: the top and
// bottom fifth of a row (2 to 12 pixels) mean between rows.
DropPlace dropPlace(const QTreeWidget& tree, const QTreeWidgetItem* target, const QPoint& position)
{
    if (target == nullptr) {
        return DropPlace::Viewport;
    }
    const QRect rect = tree.visualItemRect(target);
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

HierarchyTree::HierarchyTree(QWidget* parent) : QTreeWidget(parent) {}

HierarchyTree::~HierarchyTree() = default;

Uuid HierarchyTree::uuidOf(const QTreeWidgetItem* item)
{
    return item == nullptr ? Uuid() : Uuid(item->data(0, kUuidRole).toULongLong());
}

void HierarchyTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptFiles(*event, *this)) {
        QTreeWidget::dragEnterEvent(event);
    }
}

void HierarchyTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptFiles(*event, *this)) {
        QTreeWidget::dragMoveEvent(event);
    }
}

void HierarchyTree::dropEvent(QDropEvent* event)
{
    const QPoint position = event->position().toPoint();
    if (acceptFiles(*event, *this)) {
        QList<QString> files;
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile()) {
                files.append(url.toLocalFile());
            }
        }
        emit filesDropped(uuidOf(itemAt(position)), files);
        return;
    }

    const QTreeWidgetItem* dragged = currentItem();
    if (dragged == nullptr) {
        event->ignore();
        return;
    }
    QTreeWidgetItem* target = itemAt(position);
    const DropPlace place = dropPlace(*this, target, position);
    Uuid parent;
    int index = -1;
    if (place == DropPlace::OnItem) {
        parent = uuidOf(target);
    } else if (place != DropPlace::Viewport) {
        QTreeWidgetItem* targetParent = target->parent();
        parent = uuidOf(targetParent);
        index = targetParent != nullptr ? targetParent->indexOfChild(target) : indexOfTopLevelItem(target);
        if (place == DropPlace::Below) {
            ++index;
        }
    }
    // The model moves the entity and the rebuilt tree shows it; the view moves nothing.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    emit reparentRequested(uuidOf(dragged), parent, index);
}

} // namespace orvane::editor
