#pragma once

// The content browser's two views, as a file manager's behave. The folder tree is one
// column as wide as its widest row and scrolls sideways in a narrower panel, so a
// folder deep down keeps its whole name; bringing a row into view shows that row's
// name, where the plain tree would show only its column's left edge. The file list
// starts a rename with the name selected without its extension ("Probe" of
// "Probe.lua"), so typing keeps the file's kind; a folder's whole name is selected.
// Main thread only.

#include <QListView>
#include <QTreeView>

namespace orvane::editor {

class FolderTree : public QTreeView {
public:
    explicit FolderTree(QWidget* parent);

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
};

class FileList : public QListView {
public:
    explicit FileList(QWidget* parent);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
};

} // namespace orvane::editor
