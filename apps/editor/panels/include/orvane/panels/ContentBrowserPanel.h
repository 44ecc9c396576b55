#pragma once

// The file browser over one project folder: the project's folders as a tree, the
// current folder's files and folders as a grid of icons (type badges, previews once
// a thumbnail cache is set), breadcrumbs and tool buttons. Files open by kind through
// request signals to the owner; the panel itself creates new assets and folders,
// renames, duplicates, moves (drag onto a folder) and moves to the system trash.
// Files from outside the project are handed to the owner to import. Delete, Ctrl+D
// and Backspace act on its files and folders wherever the focus is inside it, and
// letters typed in its views find a name: none of them reaches a shortcut of the
// window it sits in. Entering a folder makes its first row the list's current item,
// selecting nothing, so the letters typed next find a name in it.
//
// Every folder the panel shows or writes into is the project folder or lies below it
// once links are resolved: a path leading out (a "..", a link to elsewhere) shows the
// project folder, and a move, rename or new asset that would land outside is refused.
// New files and renamed items never take the place of anything. Failures the user
// caused are shown in warning boxes with the panel as parent; nothing is logged. Main
// thread only.

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <orvane/core/Error.h>
#include <orvane/panels/Export.h>

class QEvent;
class QKeyEvent;
class QListView;
class QMenu;
class QModelIndex;
class QPoint;
class QToolButton;
class QTreeView;

namespace orvane::editor {

class BreadcrumbBar;
class ThumbnailCache;
class AssetFileModel;
class HideSaved;

class ORVANE_PANELS_API ContentBrowserPanel : public QWidget {
    Q_OBJECT

public:
    ContentBrowserPanel(const QString& projectFolder, QWidget* parent);
    ~ContentBrowserPanel() override;

    // Shows `folder`; a path outside the project, a file or a missing path shows the
    // project folder.
    void navigate(const QString& folder);
    QString currentFolder() const { return current_; }
    QString projectFolder() const { return project_; }
    // Files take their icons from the cache from now on (not owned; outlives the panel
    // or is handed in again).
    void setThumbnails(ThumbnailCache* cache);
    // The decoration the file list gives the path's item.
    QIcon iconOf(const QString& path) const;
    // Moves each path into `folder`, skipping a path already there or a folder into
    // itself; an existing destination or a failure shows the "Move" warning.
    void moveInto(const QList<QString>& paths, const QString& folder);
    // Renames the item at `path` (a link is renamed itself) to `newName` within its
    // folder opened from the project folder without following links, never taking the
    // place of anything at the new name; what the views edit in place goes through
    // here, with a failure shown in the "Rename" warning. The new path; errors: "'<name>'
    // is not a file name", "'<new path>' already exists", a folder that lies outside
    // the project or is a link ("… climbs out of …", "… is a link or not a folder"),
    // "cannot move '<path>' to '<new path>': <reason>". Once control is back in the
    // event loop the panel follows: a renamed folder that held the current folder
    // shows it under its new name, and an item of the current folder is made current.
    Result<QString> rename(const QString& path, const QString& newName);

    // New assets in the current folder; the path, or an empty text when the name is
    // not one plain file name, the file exists or writing failed.
    QString createMaterial(QString name);
    QString createVisualScript(QString name);
    QString createLuaScript(QString name);

signals:
    void openSceneRequested(QString path);
    void addModelRequested(QString path);
    void importRequested(QList<QString> files, QString folder);
    void newSceneRequested(QString path);
    void newBehaviourRequested();
    void prefabFromSelectionRequested(QString folder);
    void openCodeRequested(QString path);
    void assetSelected(QString path);
    void applyMaterialRequested(QString path);
    void openTimelineRequested(QString path);
    void openGraphRequested(QString path);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool usesKey(const QKeyEvent& key) const;
    // Acts on a key the panel uses; false for any other, and while a name is edited.
    bool runKey(const QKeyEvent& key);
    void activate(const QString& path);
    void duplicate(const QString& path);
    void remove(const QList<QString>& paths);
    bool renameEdited(const QModelIndex& index, const QString& newName);
    void followRename(const QString& from, const QString& to);
    QList<QString> selectedPaths() const;
    void importFiles();
    void showContextMenu(const QPoint& position);
    // Makes the first row the list shows its current item, selecting nothing.
    void pointAtFirstRow();
    void rebuildBreadcrumbs();
    void openInFileManager() const;
    bool dropEvent(QEvent* event);
    // Whether `path` (normalised) is the project folder or lies below it.
    bool insideProject(const QString& path) const;

    void populateNewMenu(QMenu& menu);
    void newFolder();
    void newScene();
    void newMaterial();
    void newTimeline();
    void newVisualScript();
    void newLuaScript();
    void newAnimatorController();
    void warn(const QString& title, const QString& text);

    QString project_;
    QString current_;
    AssetFileModel* files_ = nullptr;
    HideSaved* treeFilter_ = nullptr;
    QTreeView* tree_ = nullptr;
    QListView* list_ = nullptr;
    BreadcrumbBar* crumbs_ = nullptr;
    QToolButton* up_ = nullptr;
    QMetaObject::Connection previewConnection_;
};

} // namespace orvane::editor
