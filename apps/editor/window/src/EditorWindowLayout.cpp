#include <orvane/editor/EditorWindow.h>

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>

#include <orvane/appcommon/Theme.h>
#include <orvane/panels/CodeEditorPanel.h>

namespace orvane::editor {

namespace {

const QString kGeometryKey = QStringLiteral("editor/geometry");
const QString kStateKey = QStringLiteral("editor/state");
const QString kMainAreaKey = QStringLiteral("editor/mainArea");
// Written by older builds, which could only move the code editor.
const QString kLegacyCodeKey = QStringLiteral("editor/codeInMainArea");

} // namespace

void EditorWindow::setDockInMainArea(QDockWidget* dock, bool on)
{
    if (dock == nullptr || mainTabs_ == nullptr || dockInMainArea(dock) == on) {
        return;
    }
    if (on) {
        QWidget* panel = dock->widget();
        dock->setWidget(new QWidget(dock));
        dock->hide();
        mainAreaWidgets_.insert(dock, panel);
        const int index =
            mainTabs_->addTab(panel, app::theme::icon(dock->property("panelIcon").toString()), dock->windowTitle());
        mainTabs_->setCurrentIndex(index);
    } else {
        QWidget* panel = mainAreaWidgets_.take(dock);
        mainTabs_->removeTab(mainTabs_->indexOf(panel));
        delete dock->widget();
        dock->setWidget(panel);
        dock->show();
        dock->raise();
        mainTabs_->setCurrentIndex(0);
    }
    dock->toggleViewAction()->setEnabled(!on);
    if (dock == dockOf(codeEditor_)) {
        codeEditor_->setInMainArea(on);
    }
    if (QAction* entry = mainAreaActions_.value(dock)) {
        const QSignalBlocker quiet(entry);
        entry->setChecked(on);
    }
    saveMainArea();
}

bool EditorWindow::dockInMainArea(const QDockWidget* dock) const
{
    return mainAreaWidgets_.contains(const_cast<QDockWidget*>(dock));
}

bool EditorWindow::codeInMainArea() const
{
    return dockInMainArea(dockOf(codeEditor_));
}

void EditorWindow::setCodeInMainArea(bool on)
{
    setDockInMainArea(dockOf(codeEditor_), on);
}

void EditorWindow::revealDock(QDockWidget* dock)
{
    if (QWidget* panel = mainAreaWidgets_.value(dock)) {
        mainTabs_->setCurrentWidget(panel);
        return;
    }
    dock->show();
    dock->raise();
}

void EditorWindow::showScene()
{
    mainTabs_->setCurrentIndex(0);
}

QDockWidget* EditorWindow::dockForTab(int index) const
{
    QWidget* widget = mainTabs_->widget(index);
    for (auto it = mainAreaWidgets_.cbegin(); it != mainAreaWidgets_.cend(); ++it) {
        if (it.value() == widget) {
            return it.key();
        }
    }
    return nullptr;
}

void EditorWindow::setUpMainAreaTabs()
{
    mainTabs_->setTabsClosable(true);
    mainTabs_->setTabBarAutoHide(true);
    mainTabs_->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    mainTabs_->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    connect(mainTabs_, &QTabWidget::tabCloseRequested, this,
            [this](int index) { setDockInMainArea(dockForTab(index), false); });
    mainTabs_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mainTabs_->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        QDockWidget* dock = dockForTab(mainTabs_->tabBar()->tabAt(point));
        if (dock == nullptr) {
            return;
        }
        QMenu menu(this);
        connect(menu.addAction(tr("Back to Dock")), &QAction::triggered, this,
                [this, dock] { setDockInMainArea(dock, false); });
        connect(menu.addAction(tr("Float")), &QAction::triggered, this, [this, dock] {
            setDockInMainArea(dock, false);
            dock->setFloating(true);
        });
        menu.exec(mainTabs_->tabBar()->mapToGlobal(point));
    });
}

void EditorWindow::buildMainAreaMenu(QMenu& menu)
{
    for (QDockWidget* dock : docks_) {
        QAction* entry = menu.addAction(dock->windowTitle());
        entry->setCheckable(true);
        entry->setChecked(dockInMainArea(dock));
        connect(entry, &QAction::toggled, this, [this, dock](bool on) { setDockInMainArea(dock, on); });
        mainAreaActions_.insert(dock, entry);
        if (dock == dockOf(codeEditor_)) {
            entry->setShortcut(QKeySequence(tr("Ctrl+Shift+E")));
        }
    }
}

void EditorWindow::saveMainArea() const
{
    QStringList names;
    for (int index = 0; index < mainTabs_->count(); ++index) {
        if (QDockWidget* dock = dockForTab(index)) {
            names << dock->objectName();
        }
    }
    QSettings().setValue(kMainAreaKey, names);
}

void EditorWindow::saveLayout()
{
    QSettings settings;
    settings.setValue(kGeometryKey, saveGeometry());
    settings.setValue(kStateKey, saveState(0));
}

void EditorWindow::restoreLayout()
{
    const QSettings settings;
    restoreGeometry(settings.value(kGeometryKey).toByteArray());
    restoreState(settings.value(kStateKey).toByteArray(), 0);
    QStringList names = settings.value(kMainAreaKey).toStringList();
    if (!settings.contains(kMainAreaKey) && settings.value(kLegacyCodeKey, false).toBool()) {
        names = {dockOf(codeEditor_)->objectName()};
    }
    for (const QString& name : names) {
        setDockInMainArea(findChild<QDockWidget*>(name), true);
    }
    if (mainTabs_->count() > 0) {
        mainTabs_->setCurrentIndex(0);
    }
}

void EditorWindow::resetLayout()
{
    for (QDockWidget* dock : mainAreaWidgets_.keys()) {
        setDockInMainArea(dock, false);
    }
    restoreState(defaultState_, 0);
    for (QDockWidget* dock : docks_) {
        dock->show();
    }
}

} // namespace orvane::editor
