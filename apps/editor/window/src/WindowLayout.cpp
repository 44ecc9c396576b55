/*
 * Moves panels between their docks and the tabs of a central tab widget, and keeps that
 * arrangement in QSettings. Title bar buttons, tab closing, the tab menu, the checkable menu
 * entries, restoring and resetting go through setDockInMainArea, which keeps the tabs, the dock,
 * its menu entry and the stored list in step. The hash from dock to panel says which panels are
 * away. The scene must be set before the layout is restored, and the docks must exist by then,
 * since they are found by object name.
 */
#include "WindowLayout.h"

#include <utility>

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <orvane/appcommon/Theme.h>

#include "WindowActions.h"

namespace orvane::editor {

namespace {

const QString kGeometryKey = QStringLiteral("editor/geometry");
const QString kStateKey = QStringLiteral("editor/state");
const QString kMainAreaKey = QStringLiteral("editor/mainArea");
// Written by older builds, which could only move the code editor.
const QString kLegacyCodeKey = QStringLiteral("editor/codeInMainArea");

// Builds the widget that replaces the dock's own title bar, which is why it brings its own float
// and close buttons. Title and icon are read once here; a later change of the dock's title does
// not reach the label.
QWidget* makeDockTitleBar(QObject* context, QDockWidget* dock, const QString& iconName,
                          std::function<void()> toMainArea)
{
    auto* bar = new QWidget(dock);
    bar->setObjectName(QStringLiteral("dockTitle"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(10, 5, 6, 5);
    layout->setSpacing(7);
    auto* icon = new QLabel(bar);
    // The size is in logical pixels: at a pixel ratio of 2 the pixmap is asked for at 30 by 30
    // device pixels, so it stays sharp.
    icon->setPixmap(app::theme::icon(iconName).pixmap(QSize(15, 15), bar->devicePixelRatioF()));
    layout->addWidget(icon);
    auto* title = new QLabel(dock->windowTitle(), bar);
    title->setObjectName(QStringLiteral("dockTitleText"));
    layout->addWidget(title);
    layout->addStretch();
    const auto addButton = [&](const char* iconText, const char* tip, auto onClick) {
        auto* button = new QToolButton(bar);
        button->setIcon(app::theme::icon(QString::fromLatin1(iconText)));
        button->setIconSize(QSize(12, 12));
        button->setToolTip(QCoreApplication::translate("", tip));
        QObject::connect(button, &QToolButton::clicked, context, onClick);
        layout->addWidget(button);
    };
    addButton("scene", "Move to the main area (a tab next to the scene)", std::move(toMainArea));
    addButton("open", "Float / dock", [dock] { dock->setFloating(!dock->isFloating()); });
    addButton("close", "Close panel", [dock] { dock->close(); });
    return bar;
}

} // namespace

WindowLayout::WindowLayout(QMainWindow& window) : QObject(&window), window_(window) {}

void WindowLayout::registerActions(WindowActions& actions)
{
    actions.add({.id = "view.showScene",
                 .text = tr("Show Scene"),
                 .keys = QKeySequence(tr("Ctrl+1")),
                 .menu = "view.scene",
                 .handler = [this] { showScene(); }});
    actions.add({.id = "view.resetLayout", .text = tr("Reset Layout"), .menu = "view.layout", .handler = [this] {
                     resetLayout();
                 }});
}

void WindowLayout::setScene(QWidget* scene)
{
    tabs_ = new QTabWidget(&window_);
    tabs_->setObjectName(QStringLiteral("mainTabs"));
    tabs_->setDocumentMode(true);
    tabs_->addTab(scene, app::theme::icon(QStringLiteral("scene")), tr("Scene"));
    // Needs the scene's tab to exist already, because it removes the buttons of tab 0.
    setUpTabs();
    window_.setCentralWidget(tabs_);
}

QDockWidget* WindowLayout::makeDock(const QString& title, const QString& objectName, const QString& iconName,
                                    QWidget* panel)
{
    auto* dock = new QDockWidget(title, &window_);
    // The name identifies the dock both in the window's saved state and in the stored main-area
    // list, so it must be unique and stay the same between runs.
    dock->setObjectName(objectName);
    // Read again when the panel becomes a tab, to give the tab the same icon.
    dock->setProperty("panelIcon", iconName);
    dock->setWidget(panel);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    dock->setTitleBarWidget(makeDockTitleBar(this, dock, iconName, [this, dock] { setDockInMainArea(dock, true); }));
    docks_.append(dock);
    return dock;
}

QDockWidget* WindowLayout::dockOf(const QWidget* panel) const
{
    for (QDockWidget* dock : docks_) {
        // While a panel is a tab, its dock holds only a placeholder, so the hash has to be asked
        // as well.
        if (dock->widget() == panel || inMainArea_.value(dock) == panel) {
            return dock;
        }
    }
    return nullptr;
}

void WindowLayout::setCodeDock(QDockWidget* dock, std::function<void(bool inMainArea)> moved)
{
    codeDock_ = dock;
    codeMoved_ = std::move(moved);
}

// Swaps the panel between dock and tab, then updates what depends on its place. A null dock, a
// call before the scene is set or a request for the present state does nothing, so callers can
// pass a failed lookup straight in.
void WindowLayout::setDockInMainArea(QDockWidget* dock, bool on)
{
    if (dock == nullptr || tabs_ == nullptr || dockInMainArea(dock) == on) {
        return;
    }
    if (on) {
        QWidget* panel = dock->widget();
        // An empty widget stands in for the panel, which addTab then takes over as a page.
        dock->setWidget(new QWidget(dock));
        dock->hide();
        inMainArea_.insert(dock, panel);
        const int index =
            tabs_->addTab(panel, app::theme::icon(dock->property("panelIcon").toString()), dock->windowTitle());
        tabs_->setCurrentIndex(index);
    } else {
        QWidget* panel = inMainArea_.take(dock);
        // removeTab does not delete the page, so the panel survives to go back into the dock. The
        // placeholder is deleted first, as nothing else would remove it before the dock itself
        // goes.
        tabs_->removeTab(tabs_->indexOf(panel));
        delete dock->widget();
        dock->setWidget(panel);
        dock->show();
        dock->raise();
        tabs_->setCurrentIndex(0);
    }
    // Showing the dock from its View entry would bring up only the placeholder.
    dock->toggleViewAction()->setEnabled(!on);
    if (dock == codeDock_ && codeMoved_) {
        codeMoved_(on);
    }
    if (QAction* entry = menuEntries_.value(dock)) {
        // The entry's toggled signal calls this method; blocking it keeps a move begun elsewhere
        // from coming back here.
        const QSignalBlocker quiet(entry);
        entry->setChecked(on);
    }
    saveMainArea();
}

bool WindowLayout::dockInMainArea(const QDockWidget* dock) const
{
    // The hash is keyed by non-const pointers; the cast serves the lookup only and the dock is not
    // changed.
    return inMainArea_.contains(const_cast<QDockWidget*>(dock));
}

void WindowLayout::revealDock(QDockWidget* dock)
{
    if (QWidget* panel = inMainArea_.value(dock)) {
        tabs_->setCurrentWidget(panel);
        return;
    }
    dock->show();
    dock->raise();
}

void WindowLayout::showScene()
{
    tabs_->setCurrentIndex(0);
}

// Null for the scene's tab and for an index outside the tabs, such as the -1 that tabAt gives
// beside them. The callers rely on this to leave the scene in place.
QDockWidget* WindowLayout::dockForTab(int index) const
{
    QWidget* widget = tabs_->widget(index);
    for (auto it = inMainArea_.cbegin(); it != inMainArea_.cend(); ++it) {
        if (it.value() == widget) {
            return it.key();
        }
    }
    return nullptr;
}

void WindowLayout::setUpTabs()
{
    tabs_->setTabsClosable(true);
    // With the scene alone there is one tab, and the bar is hidden.
    tabs_->setTabBarAutoHide(true);
    // The style decides which side carries the close button, so both sides are cleared. Tabs added
    // later get their own.
    tabs_->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    tabs_->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    connect(tabs_, &QTabWidget::tabCloseRequested, this,
            [this](int index) { setDockInMainArea(dockForTab(index), false); });
    tabs_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabs_->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        QDockWidget* dock = dockForTab(tabs_->tabBar()->tabAt(point));
        if (dock == nullptr) {
            return;
        }
        QMenu menu(&window_);
        connect(menu.addAction(tr("Back to Dock")), &QAction::triggered, this,
                [this, dock] { setDockInMainArea(dock, false); });
        connect(menu.addAction(tr("Float")), &QAction::triggered, this, [this, dock] {
            // The panel has to be back in its dock first, or the floating dock would hold the
            // placeholder.
            setDockInMainArea(dock, false);
            dock->setFloating(true);
        });
        menu.exec(tabs_->tabBar()->mapToGlobal(point));
    });
}

// Call it after the docks are made and the code dock is set: only docks known by now get an entry,
// and the shortcut is given here.
void WindowLayout::fillMainAreaMenu(QMenu& menu)
{
    for (QDockWidget* dock : docks_) {
        QAction* entry = menu.addAction(dock->windowTitle());
        entry->setCheckable(true);
        // Set before the signal is connected, so filling the menu moves nothing.
        entry->setChecked(dockInMainArea(dock));
        connect(entry, &QAction::toggled, this, [this, dock](bool on) { setDockInMainArea(dock, on); });
        menuEntries_.insert(dock, entry);
        if (dock == codeDock_) {
            entry->setShortcut(QKeySequence(tr("Ctrl+Shift+E")));
        }
    }
}

// Walks the tabs rather than the hash, which has no order. With the tabs Scene, A and B, index 0
// yields no dock and the names of A and B are stored.
void WindowLayout::saveMainArea() const
{
    QStringList names;
    for (int index = 0; index < tabs_->count(); ++index) {
        if (QDockWidget* dock = dockForTab(index)) {
            names << dock->objectName();
        }
    }
    QSettings().setValue(kMainAreaKey, names);
}

void WindowLayout::saveLayout()
{
    QSettings settings;
    settings.setValue(kGeometryKey, window_.saveGeometry());
    // The 0 is the state's version; restoreState refuses a state saved with another number, so the
    // calls must agree.
    settings.setValue(kStateKey, window_.saveState(0));
}

void WindowLayout::restoreLayout()
{
    // Taken before anything stored is applied, otherwise a reset would return to the user's last
    // layout.
    defaultState_ = window_.saveState(0);
    const QSettings settings;
    window_.restoreGeometry(settings.value(kGeometryKey).toByteArray());
    window_.restoreState(settings.value(kStateKey).toByteArray(), 0);
    QStringList names = settings.value(kMainAreaKey).toStringList();
    // The old key counts only while the new one is absent; the first move writes the new one,
    // which wins from then on.
    if (!settings.contains(kMainAreaKey) && settings.value(kLegacyCodeKey, false).toBool() && codeDock_ != nullptr) {
        names = {codeDock_->objectName()};
    }
    // Runs after restoreState, which could show docks again that a move has hidden. Each move
    // rewrites the stored list, but the loop reads its own copy.
    for (const QString& name : names) {
        setDockInMainArea(window_.findChild<QDockWidget*>(name), true);
    }
    if (tabs_->count() > 0) {
        // Each move above selected its new tab; start on the scene instead.
        tabs_->setCurrentIndex(0);
    }
}

void WindowLayout::resetLayout()
{
    // keys() returns a separate list, so the moves can take entries out of the hash during the
    // loop. Panels go back before the state is restored, so that no dock reappears with a
    // placeholder.
    for (QDockWidget* dock : inMainArea_.keys()) {
        setDockInMainArea(dock, false);
    }
    window_.restoreState(defaultState_, 0);
    // Shows the docks that were hidden when the default state was taken, too.
    for (QDockWidget* dock : docks_) {
        dock->show();
    }
}

} // namespace orvane::editor
