/*
 * Shows a project's files as a folder tree beside an icon list, and turns clicks, keys, menus and
 * drops into navigation, file operations or signals. One file model serves the list directly and
 * the tree through a filter. navigate() is the single place that changes current_, and it brings
 * the list, tree, Up button and breadcrumbs into step with it. Because the model reads folders in
 * the background, work on rows is done once in navigate() and again from the model's signals as
 * rows arrive. Opening scenes, graphs, code and the like is left to whoever receives the signals.
 */
#include <orvane/panels/ContentBrowserPanel.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/panels/ThumbnailCache.h>
#include <orvane/project/Project.h>
#include <orvane/widgets/BreadcrumbBar.h>
#include <orvane/widgets/PanelKeys.h>
#include <orvane/widgets/TypedKey.h>

#include "ContentKinds.h"
#include "ContentModels.h"
#include "ContentPaths.h"
#include "ContentViews.h"

namespace orvane::editor {
namespace {

// The descriptor's lock file holds nothing of the project (every save of the
// descriptor makes one beside it): the list of the project's top folder `project`
// leaves it out among the rows first..last. Other files named "*.lock" are the
// user's and show.
void hideLockFiles(QListView& list, const QFileSystemModel& files, const QString& project, int first, int last)
{
    const std::filesystem::path root = app::toPath(project);
    // An empty range is fine: for a folder without rows yet navigate() passes 0 and -1, and the
    // loop does not run.
    for (int row = first; row <= last; ++row) {
        const QString name = files.fileName(files.index(row, 0, list.rootIndex()));
        if (Project::isDescriptorLockFile(root, app::toPath(name))) {
            list.setRowHidden(row, true);
        }
    }
}

// None stands for a key that is no command here, so runKey() can switch over a plain value.
enum class FileKey { None, Remove, Duplicate, Up };

// Ctrl+D duplicates here, also where the desktop binds it to Delete as well.
const PanelKeys<FileKey>& fileKeys()
{
    static const PanelKeys<FileKey> keys{{FileKey::Remove, QKeySequence::Delete},
                                         {FileKey::Duplicate, QKeyCombination(Qt::ControlModifier, Qt::Key_D)},
                                         {FileKey::Up, QKeyCombination(Qt::Key_Backspace)}};
    return keys;
}

} // namespace

using app::theme::icon;

// Builds the bar, the model with its two views, then the connections, and navigates last, since
// navigate() uses all of these. project_ is normalised once here because later code compares it
// with other paths as plain strings.
ContentBrowserPanel::ContentBrowserPanel(const QString& projectFolder, QWidget* parent)
    : QWidget(parent),
      project_(content::normalisedPath(projectFolder))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    auto* bar = new QHBoxLayout;
    up_ = new QToolButton(this);
    up_->setIcon(icon(QStringLiteral("back")));
    up_->setToolTip(tr("Up one folder"));
    bar->addWidget(up_);
    crumbs_ = new BreadcrumbBar(this);
    connect(crumbs_, &BreadcrumbBar::crumbClicked, this, &ContentBrowserPanel::navigate);
    bar->addWidget(crumbs_, 1);

    auto* newButton = new QToolButton(this);
    newButton->setIcon(icon(QStringLiteral("plus")));
    newButton->setText(tr("New"));
    newButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    newButton->setPopupMode(QToolButton::InstantPopup);
    auto* newMenu = new QMenu(newButton);
    newButton->setMenu(newMenu);
    // The menu is refilled each time it opens; without the clear its entries would pile up.
    connect(newMenu, &QMenu::aboutToShow, this, [this, newMenu] {
        newMenu->clear();
        populateNewMenu(*newMenu);
    });
    bar->addWidget(newButton);

    auto* importButton = new QToolButton(this);
    importButton->setIcon(icon(QStringLiteral("open")));
    importButton->setText(tr("Import"));
    importButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    importButton->setToolTip(tr("Copy models, textures, sounds or HDR skies into this folder"));
    connect(importButton, &QToolButton::clicked, this, &ContentBrowserPanel::importFiles);
    bar->addWidget(importButton);

    auto* folderButton = new QToolButton(this);
    folderButton->setIcon(icon(QStringLiteral("folder")));
    folderButton->setToolTip(tr("Show in file manager"));
    connect(folderButton, &QToolButton::clicked, this, &ContentBrowserPanel::openInFileManager);
    bar->addWidget(folderButton);
    layout->addLayout(bar);

    // One model feeds both views, so a folder is read from the disk once: the tree's
    // filter passes folders only.
    files_ = new AssetFileModel(
        [this](const QModelIndex& index, const QString& newName) { return renameEdited(index, newName); }, this);
    // A QFileSystemModel is read-only by default, and the names in the list could not be edited
    // then. An edited name is handed to renameEdited() through the callback given above.
    files_->setReadOnly(false);
    files_->setRootPath(project_);
    files_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    treeFilter_ = new HideSaved(project_, this);
    treeFilter_->setSourceModel(files_);
    tree_ = new FolderTree(this);
    tree_->setModel(treeFilter_);
    // The tree's indexes belong to treeFilter_ and the list's to files_. An index must be mapped
    // whenever it crosses between them, as here and in the tree's click handler.
    tree_->setRootIndex(treeFilter_->mapFromSource(files_->index(project_)));
    // Column 0 is the name; the size, type and date columns after it are of no use in a folder
    // tree.
    for (int column = 1; column < files_->columnCount(); ++column) {
        tree_->hideColumn(column);
    }
    tree_->setMinimumWidth(140);

    list_ = new FileList(this);
    list_->setModel(files_);
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(64, 64));
    list_->setGridSize(QSize(110, 108));
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setWordWrap(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Clicking a selected item or pressing the edit key starts a rename. Double click is left out
    // because it activates the item.
    list_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(tree_);
    splitter->addWidget(list_);
    // Index 1 is the list, which takes the extra width when the panel grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({170, 500});
    layout->addWidget(splitter, 1);

    connect(list_, &QListView::activated, this,
            [this](const QModelIndex& index) { activate(files_->fileInfo(index).absoluteFilePath()); });
    connect(tree_, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { navigate(files_->filePath(treeFilter_->mapToSource(index))); });
    // At the top of the project this would lead outside, but navigate() disables the button there
    // and also turns such a path back to project_.
    connect(up_, &QToolButton::clicked, this, [this] { navigate(QFileInfo(current_).path()); });
    // Completes what navigate() leaves undone for a folder that had no rows yet. Folders that
    // finish loading after the user has moved on are ignored, so they do not spring open in the
    // tree.
    connect(files_, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) {
        if (folder == current_) {
            tree_->expand(treeFilter_->mapFromSource(files_->index(folder)));
        }
    });
    // navigate() can hide only the rows that exist at that moment. Rows read later, and lock files
    // created while the folder is shown, come through here.
    connect(files_, &QFileSystemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        if (parent == list_->rootIndex() && current_ == project_) {
            hideLockFiles(*list_, *files_, project_, first, last);
        }
    });
    connect(list_, &QListView::customContextMenuRequested, this, &ContentBrowserPanel::showContextMenu);
    // The item the user moved to; not the first row a new folder points at unselected.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && list_->selectionModel()->isSelected(current)) {
            emit assetSelected(files_->filePath(current));
        }
    });

    // These drag settings must stay after setMovement(): choosing Static switches dragging and the
    // viewport's drops off again.
    list_->setDragEnabled(true);
    list_->setDragDropMode(QAbstractItemView::DragDrop);
    list_->setDefaultDropAction(Qt::CopyAction);
    list_->setAcceptDrops(true);
    list_->viewport()->setAcceptDrops(true);
    // Drag and drop events reach the viewport, while key events reach the view itself, so the list
    // needs the filter on both. The tree needs it for keys only.
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    tree_->installEventFilter(this);

    const QString contentFolder = QDir(project_).filePath(QStringLiteral("Content"));
    navigate(QFileInfo(contentFolder).isDir() ? contentFolder : project_);
}

ContentBrowserPanel::~ContentBrowserPanel() = default;

bool ContentBrowserPanel::insideProject(const QString& path) const
{
    return content::isInside(path, project_);
}

// Accepts any path: one outside the project, or one that is no longer a folder, leads to the
// project's top folder instead of failing. Breadcrumbs, tree clicks, the Up button and Backspace
// can therefore pass their target on unchecked.
void ContentBrowserPanel::navigate(const QString& folder)
{
    QString path = content::normalisedPath(folder);
    if (!insideProject(path) || !QFileInfo(path).isDir()) {
        path = project_;
    }
    current_ = path;
    list_->setRootIndex(files_->index(path));
    // A new folder of the list shows every row again.
    if (path == project_) {
        hideLockFiles(*list_, *files_, project_, 0, files_->rowCount(list_->rootIndex()) - 1);
    }
    // Has to follow the hiding above, because it looks for the first row that is not hidden.
    pointAtFirstRow();
    up_->setEnabled(path != project_);
    const QModelIndex treeIndex = treeFilter_->mapFromSource(files_->index(path));
    tree_->setCurrentIndex(treeIndex);
    // A folder still being read is expanded once it is loaded: the tree's filter then
    // sorts its rows in one pass rather than batch by batch while the list fills.
    if (files_->rowCount(files_->index(path)) > 0) {
        tree_->expand(treeIndex);
    }
    rebuildBreadcrumbs();
}

void ContentBrowserPanel::pointAtFirstRow()
{
    // Typing finds a name from the current item on, among its neighbours: the item of
    // the folder left (the folder just entered, say) would search there.
    QItemSelectionModel* selection = list_->selectionModel();
    const QModelIndex root = list_->rootIndex();
    int row = 0;
    // With rows 0 and 1 hidden this stops at 2. If every row is hidden it stops at the row count,
    // which is handled like a folder without rows.
    while (row < files_->rowCount(root) && list_->isRowHidden(row)) {
        ++row;
    }
    // A folder still being read has no rows yet: with no current item, typing and the
    // arrow keys start at its first row once it has one.
    if (row < files_->rowCount(root)) {
        // Clear without Select makes the row current but leaves it unselected, so the
        // currentChanged handler does not report it through assetSelected.
        selection->setCurrentIndex(files_->index(row, 0, root), QItemSelectionModel::Clear);
    } else {
        selection->clear();
    }
}

// Each crumb carries the full path that a click navigates to. For project "/p/Game" and current
// folder "/p/Game/Content/Maps" the crumbs are Game, Content and Maps, with "/p/Game",
// "/p/Game/Content" and "/p/Game/Content/Maps".
void ContentBrowserPanel::rebuildBreadcrumbs()
{
    QStringList parts{QFileInfo(project_).fileName()};
    const QString relative = QDir(project_).relativeFilePath(current_);
    // For the project folder itself the relative path is ".", which must not become a crumb of its
    // own.
    if (relative != u"." && !relative.isEmpty()) {
        parts += relative.split(u'/');
    }
    QList<BreadcrumbBar::Crumb> crumbs;
    QString path = project_;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            path = QDir(path).filePath(parts[i]);
        }
        crumbs.append({parts[i], path});
    }
    crumbs_->setCrumbs(std::move(crumbs));
}

void ContentBrowserPanel::setThumbnails(ThumbnailCache* cache)
{
    // Drops the link to the previous cache, so its late previews no longer refresh the list and
    // setting a cache twice does not connect it twice. On the first call the connection is empty
    // and this does nothing.
    disconnect(previewConnection_);
    files_->setThumbnails(cache);
    if (cache != nullptr) {
        previewConnection_ = connect(cache, &ThumbnailCache::previewReady, this, [this](const QString& path) {
            const QModelIndex index = files_->index(path);
            if (index.isValid()) {
                // Announces a change of the icon alone, so that the views fetch it again once the
                // preview is ready. A path the model cannot find is skipped by the test above.
                emit files_->dataChanged(index, index, {Qt::DecorationRole});
            }
        });
    }
    // Swapping the cache announces no changed rows, so the visible icons are repainted explicitly.
    list_->viewport()->update();
}

QIcon ContentBrowserPanel::iconOf(const QString& path) const
{
    // Asks the model rather than the cache, so callers get the same icon the list shows.
    return qvariant_cast<QIcon>(files_->data(files_->index(path), Qt::DecorationRole));
}

// The first matching kind wins, so the order matters: a file that counts as both text and
// launchable opens in the code editor. The launchable test must stay ahead of the last branch,
// which hands the file to the desktop's default program.
void ContentBrowserPanel::activate(const QString& path)
{
    const QFileInfo file(path);
    if (file.isDir()) {
        navigate(path);
    } else if (content::isScene(file)) {
        emit openSceneRequested(path);
    } else if (content::isModel(file) || content::isPrefab(file)) {
        emit addModelRequested(path);
    } else if (content::isHdrImage(file)) {
        emit importRequested({path}, current_);
    } else if (content::isMaterial(file)) {
        emit assetSelected(path);
    } else if (content::isTimeline(file)) {
        emit openTimelineRequested(path);
    } else if (content::isGraph(file)) {
        emit openGraphRequested(path);
    } else if (content::isText(file)) {
        emit openCodeRequested(path);
    } else if (content::isLaunchable(file)) {
        // Project files arrive from other people: a double click must not run them.
        warn(tr("Open"), tr("%1 is a program or a launcher and is not opened from here.").arg(file.fileName()));
    } else {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
}

void ContentBrowserPanel::openInFileManager() const
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(current_));
}

QList<QString> ContentBrowserPanel::selectedPaths() const
{
    QList<QString> paths;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) {
        // Selecting all takes in every column of each row, and the rows the list hides
        // (lock files) too.
        if (index.column() == list_->modelColumn() && !list_->isRowHidden(index.row())) {
            paths.append(files_->filePath(index));
        }
    }
    return paths;
}

void ContentBrowserPanel::showContextMenu(const QPoint& position)
{
    QMenu menu(this);
    const QModelIndex index = list_->indexAt(position);
    if (index.isValid()) {
        const QString path = files_->filePath(index);
        const QFileInfo file(path);
        // Used only while the menu is being built, so it may hold the menu by reference. The
        // actions themselves copy the path they work on.
        const auto add = [&](const char* iconName, const QString& text, auto action) {
            connect(menu.addAction(icon(QString::fromLatin1(iconName)), text), &QAction::triggered, this, action);
        };
        if (file.isDir()) {
            add("folder", tr("Open"), [this, path] { navigate(path); });
        }
        // Unlike the chain in activate(), these tests are independent: a file of several kinds
        // gets the entries of each.
        if (content::isScene(file)) {
            add("scene", tr("Open Scene"), [this, path] { emit openSceneRequested(path); });
        }
        if (content::isModel(file) || content::isPrefab(file)) {
            add("cube", tr("Add to Scene"), [this, path] { emit addModelRequested(path); });
        }
        if (content::isHdrImage(file)) {
            add("sun", tr("Use as Sky"), [this, path] { emit importRequested({path}, current_); });
        }
        if (content::isText(file)) {
            add("console", tr("Edit in Code Editor"), [this, path] { emit openCodeRequested(path); });
        }
        if (content::isMaterial(file)) {
            add("sphere", tr("Edit Material"), [this, path] { emit assetSelected(path); });
            add("cube", tr("Apply to Selected Object"), [this, path] { emit applyMaterialRequested(path); });
        }
        menu.addSeparator();
        menu.addAction(tr("Rename"), QKeySequence(Qt::Key_F2), this, [this, index] { list_->edit(index); });
        if (!file.isDir()) {
            menu.addAction(tr("Duplicate"), QKeySequence(Qt::CTRL | Qt::Key_D), this,
                           [this, path] { duplicate(path); });
        }
        // Delete takes the whole selection, whereas the entries above act on the one item under
        // the pointer.
        menu.addAction(icon(QStringLiteral("trash")), tr("Delete"), QKeySequence(QKeySequence::Delete), this,
                       [this] { remove(selectedPaths()); });
        menu.addSeparator();
    }
    // Stands outside the item block, so New, Import and the file manager are offered on empty
    // space too.
    QMenu* newMenu = menu.addMenu(icon(QStringLiteral("plus")), tr("New"));
    populateNewMenu(*newMenu);
    connect(menu.addAction(icon(QStringLiteral("open")), tr("Import…")), &QAction::triggered, this,
            &ContentBrowserPanel::importFiles);
    connect(menu.addAction(icon(QStringLiteral("folder")), tr("Show in File Manager")), &QAction::triggered, this,
            &ContentBrowserPanel::openInFileManager);
    // The position is in the viewport's coordinates, which indexAt() above also expects. exec()
    // returns only once the menu has closed, so the menu can live on the stack.
    menu.exec(list_->viewport()->mapToGlobal(position));
}

// The keys the panel uses itself, wherever the focus is inside it: Delete, Duplicate
// and Backspace act on its files, and the letters typed in its list or tree find a
// file or folder by name. Taken before any shortcut, they never reach the window's
// commands, which would act on the scene's entities instead. The name field of a
// rename keeps its own keys.
bool ContentBrowserPanel::usesKey(const QKeyEvent& key) const
{
    if (fileKeys().commandOf(key)) {
        return true;
    }
    const QWidget* focus = QApplication::focusWidget();
    // Letters count only while a view has the focus. With the focus on a button, for example, they
    // stay available as shortcuts of the window.
    return typesText(key) && (focus == list_ || focus == tree_);
}

// Returns true when the key was used up. On false the caller passes it on: eventFilter() to the
// view, keyPressEvent() to the base class.
bool ContentBrowserPanel::runKey(const QKeyEvent& key)
{
    // A name being edited in a view: the editor inside it has the focus.
    const QWidget* focus = QApplication::focusWidget();
    for (const QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(list_), static_cast<QAbstractItemView*>(tree_)}) {
        // Focus on the view itself is the normal case and goes on to the commands; only a widget
        // inside it, such as the name field, stops them.
        if (focus != nullptr && focus != view && view->isAncestorOf(focus)) {
            return false;
        }
    }
    switch (fileKeys().commandOf(key).value_or(FileKey::None)) {
    case FileKey::Remove:
        remove(selectedPaths());
        return true;
    case FileKey::Duplicate:
        // The paths are collected before the first copy is made, so files that appear during the
        // loop are not duplicated in turn.
        for (const QString& path : selectedPaths()) {
            duplicate(path);
        }
        return true;
    case FileKey::Up:
        // There is nowhere further up, so the key is reported as unused and goes on to the view or
        // the base class.
        if (current_ == project_) {
            return false;
        }
        navigate(QFileInfo(current_).path());
        return true;
    case FileKey::None:
        break;
    }
    return false;
}

bool ContentBrowserPanel::event(QEvent* event)
{
    // Qt asks with ShortcutOverride before it tries shortcuts. Accepting makes the key arrive as
    // an ordinary key press, which eventFilter() or keyPressEvent() then handles; without this a
    // window shortcut on the same key would win.
    if (event->type() == QEvent::ShortcutOverride && usesKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

// The keys that its buttons and breadcrumbs pass on.
void ContentBrowserPanel::keyPressEvent(QKeyEvent* event)
{
    if (!runKey(*event)) {
        QWidget::keyPressEvent(event);
    }
}

bool ContentBrowserPanel::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == list_ || watched == tree_) && event->type() == QEvent::KeyPress) {
        // Before the view, which would take them as letters to find a name by.
        if (runKey(*static_cast<QKeyEvent*>(event))) {
            return true;
        }
    } else if (watched == list_->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events. The
            // drag has to be accepted here, or no drop would follow; drags without URLs are left
            // to the view.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            return dropEvent(event);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Called from eventFilter() for drops on the list's viewport. Files go into the folder under the
// pointer, or into current_ when the pointer is over a file or empty space. One drop may hold both
// project files, which are moved, and outside files, which are offered for import.
bool ContentBrowserPanel::dropEvent(QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    QString target = current_;
    const QModelIndex index = list_->indexAt(drop->position().toPoint());
    if (index.isValid() && files_->isDir(index)) {
        target = files_->filePath(index);
    }
    QList<QString> moves;
    QList<QString> imports;
    for (const QUrl& url : drop->mimeData()->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = content::locatedPath(url.toLocalFile());
        // The slash keeps a sibling folder out: with project "/p/Game", the path "/p/Game2/a.png"
        // is not taken as part of it. Outside files of a kind that cannot be imported are passed
        // over.
        if (path.startsWith(project_ + u'/')) {
            moves.append(path);
        } else if (content::isImportable(QFileInfo(path))) {
            imports.append(path);
        }
    }
    // Dropping project files on the open folder's own space moves nothing.
    if (!moves.isEmpty() && target != current_) {
        moveInto(moves, target);
    }
    if (!imports.isEmpty()) {
        emit importRequested(imports, target);
    }
    // Reports a copy even after a move, because a drag source told of a move may remove the
    // dragged items itself, and moveInto() is already in charge of them.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    return true;
}

void ContentBrowserPanel::warn(const QString& title, const QString& text)
{
    app::showPlainMessage(this, QMessageBox::Warning, title, text);
}

} // namespace orvane::editor
