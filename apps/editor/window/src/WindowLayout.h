#pragma once

// The editor window's docks and main area. The main area is a tab widget whose first
// tab, the scene, never closes; a dock's panel may move into a tab next to it and back
// (its dock then stays hidden and its View entry disabled). Each move is stored at once
// ("editor/mainArea", dock object names in tab order); the window's geometry and dock
// state are stored by saveLayout (when the window closes or the project is closed) and
// restored once, at start, when the layout as made becomes the one Reset Layout goes
// back to. Stored names that match no dock are skipped. Registers Show Scene and Reset
// Layout (menus "view.scene" and "view.layout"). Main thread only.

#include <functional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include <orvane/editor/Export.h>

class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class QTabWidget;
class QWidget;

namespace orvane::editor {

class WindowActions;

class ORVANE_EDITOR_API WindowLayout : public QObject {
    Q_OBJECT

public:
    explicit WindowLayout(QMainWindow& window);

    void registerActions(WindowActions& actions);

    // Makes `scene` the main area's first tab and the main area the window's centre.
    void setScene(QWidget* scene);
    // A dock for `panel` whose title bar offers the main area; docks are listed in the
    // order they were made.
    QDockWidget* makeDock(const QString& title, const QString& objectName, const QString& iconName, QWidget* panel);
    const QList<QDockWidget*>& docks() const { return docks_; }
    // The dock a panel was made in, wherever the panel is now; null for another widget.
    QDockWidget* dockOf(const QWidget* panel) const;
    // The code editor's dock: its main-area entry has its own shortcut, older builds
    // stored only whether it was in the main area, and `moved` tells its panel.
    void setCodeDock(QDockWidget* dock, std::function<void(bool inMainArea)> moved);

    void setDockInMainArea(QDockWidget* dock, bool on);
    bool dockInMainArea(const QDockWidget* dock) const;
    // Shows the dock's panel where it is: its tab, or the dock raised.
    void revealDock(QDockWidget* dock);
    void showScene();
    // A checkable entry per dock that moves it in or out of the main area.
    void fillMainAreaMenu(QMenu& menu);

    void saveLayout();
    void restoreLayout();
    void resetLayout();

private:
    QDockWidget* dockForTab(int index) const;
    void setUpTabs();
    void saveMainArea() const;

    QMainWindow& window_;
    QTabWidget* tabs_ = nullptr;
    QList<QDockWidget*> docks_;
    QHash<QDockWidget*, QWidget*> inMainArea_; // docks whose panel is a main-area tab
    QHash<QDockWidget*, QAction*> menuEntries_;
    QDockWidget* codeDock_ = nullptr;
    std::function<void(bool)> codeMoved_;
    QByteArray defaultState_;
};

} // namespace orvane::editor
