#include "ContentViews.h"

#include <algorithm>

#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>

namespace orvane::editor {

FolderTree::FolderTree(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void FolderTree::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QScrollBar* sideways = horizontalScrollBar();
    const int before = sideways->value();
    QTreeView::scrollTo(index, hint);
    if (!index.isValid()) {
        return;
    }
    // Sideways from where the user left it, only as far as the row's name needs: its
    // start (with the row's branch arrow) first, then as much of it as fits.
    sideways->setValue(before);
    const QRect cell = visualRect(index);
    const int start = cell.left() - indentation();
    const int end = cell.left() + sizeHintForIndex(index).width();
    int shift = 0;
    if (start < 0) {
        shift = start;
    } else if (end > viewport()->width()) {
        shift = std::min(end - viewport()->width(), start);
    }
    sideways->setValue(before + shift);
}

FileList::FileList(QWidget* parent) : QListView(parent) {}

bool FileList::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // An editor already open keeps what the user selected in it.
    const bool opening = indexWidget(index) == nullptr;
    const bool editing = QListView::edit(index, trigger, event);
    if (!editing || !opening) {
        return editing;
    }
    auto* name = qobject_cast<QLineEdit*>(indexWidget(index));
    const auto* files = qobject_cast<const QFileSystemModel*>(model());
    if (name != nullptr && files != nullptr && !files->isDir(index)) {
        // Up to the last dot; a name that starts with its only dot (".gitignore") whole.
        const qsizetype base = QFileInfo(name->text()).completeBaseName().size();
        if (base > 0) {
            name->setSelection(0, static_cast<int>(base));
        }
    }
    return true;
}

} // namespace orvane::editor
