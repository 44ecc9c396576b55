// The docks and main area on their own, over a plain main window with a few docks:
// panels moving into tabs next to the scene and back, what is stored at once, what a
// second window finds and what Reset Layout brings back.

#include <memory>
#include <vector>

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <orvane/test/SettingsSandbox.h>
#include <orvane/test/WindowTest.h>

#include "WindowActions.h"
#include "WindowLayout.h"

namespace orvane::editor {
namespace {

// A window laid out as the editor's is: the scene tab, the docks, the code dock named,
// the Main Area menu, then the stored layout.
struct LaidOutWindow {
    LaidOutWindow()
    {
        layout->registerActions(actions);
        layout->setScene(new QLabel(QStringLiteral("scene")));
        for (const char* title : {"Hierarchy", "Console", "Code", "Timeline"}) {
            // Console gives dock.console, which serves both as the name dock() looks up and as the
            // name kept in the settings.
            const QString name = QStringLiteral("dock.") + QString::fromLatin1(title).toLower();
            QDockWidget* dock =
                layout->makeDock(QString::fromLatin1(title), name, QStringLiteral("console"), new QLabel(title));
            window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        }
        layout->setCodeDock(dock("dock.code"), [this](bool on) { codeMoves.push_back(on); });
        layout->fillMainAreaMenu(mainAreaMenu);
        // Runs after the docks are made, so that the stored names have docks to match.
        layout->restoreLayout();
    }

    // Returns null for a name no dock has.
    QDockWidget* dock(const char* name) const { return window.findChild<QDockWidget*>(QString::fromLatin1(name)); }
    // Dereferences the result unchecked, so the layout must already have put mainTabs inside the
    // window.
    QTabWidget& tabs() const { return *window.findChild<QTabWidget*>(QStringLiteral("mainTabs")); }
    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < tabs().count(); ++i) {
            texts << tabs().tabText(i);
        }
        return texts;
    }

    QMainWindow window;
    WindowActions actions{window};
    WindowLayout* layout = new WindowLayout(window);
    QMenu mainAreaMenu;
    std::vector<bool> codeMoves; // what the code panel was told, in order
};

class WindowLayoutTest : public orvane::test::WindowTest {
protected:
    // Lives for the whole test, so windows built one after another in a test read what the earlier
    // ones stored.
    orvane::test::SettingsSandbox settings_;
};

TEST_F(WindowLayoutTest, PanelsMoveInAndBackByButtonMenuKeyAndTab)
{
    LaidOutWindow laid;
    // Without a shown window isVisible() is false for every dock, and the visibility checks below
    // would tell nothing.
    laid.window.show();
    QTabWidget& area = laid.tabs();
    EXPECT_EQ(laid.tabTexts(), QStringList{"Scene"});
    EXPECT_EQ(area.tabBar()->tabButton(0, QTabBar::RightSide), nullptr);

    QDockWidget* console = laid.dock("dock.console");
    QToolButton* toMainArea = nullptr;
    // The title bar may hold several tool buttons, so the one wanted is picked by the start of its
    // tooltip.
    for (auto* button : console->titleBarWidget()->findChildren<QToolButton*>()) {
        if (button->toolTip().startsWith("Move to the main area")) {
            toMainArea = button;
        }
    }
    ASSERT_NE(toMainArea, nullptr);
    toMainArea->click();
    EXPECT_TRUE(laid.layout->dockInMainArea(console));
    EXPECT_FALSE(console->isVisible());
    EXPECT_FALSE(console->toggleViewAction()->isEnabled());
    // The panel moved in becomes the current tab, right after the scene at index 0.
    EXPECT_EQ(area.currentIndex(), 1);

    QAction* codeEntry = nullptr;
    for (QAction* candidate : laid.mainAreaMenu.actions()) {
        if (candidate->shortcut() == QKeySequence("Ctrl+Shift+E")) {
            codeEntry = candidate;
        }
    }
    ASSERT_NE(codeEntry, nullptr);
    EXPECT_EQ(codeEntry->text(), "Code");
    codeEntry->trigger();
    EXPECT_TRUE(laid.layout->dockInMainArea(laid.dock("dock.code")));
    // The console moved first, yet there is one entry: the callback hears only of the dock named
    // as the code dock.
    EXPECT_EQ(laid.codeMoves, std::vector<bool>{true});
    EXPECT_EQ(laid.tabTexts(), (QStringList{"Scene", "Console", "Code"}));
    EXPECT_EQ(QSettings().value("editor/mainArea").toStringList(), (QStringList{"dock.console", "dock.code"}));

    // Asking for the state a dock is already in stores nothing.
    QSettings().remove("editor/mainArea");
    // The key was removed just before, so any write made by this call would bring it back and
    // show.
    laid.layout->setDockInMainArea(console, true);
    EXPECT_FALSE(QSettings().contains("editor/mainArea"));

    // Stands in for a click on a tab's close button. The tabs are Scene, Console, Code, so index 1
    // is the console.
    emit area.tabCloseRequested(1);
    EXPECT_FALSE(laid.layout->dockInMainArea(console));
    EXPECT_TRUE(console->isVisible());
    EXPECT_TRUE(console->toggleViewAction()->isEnabled());
    EXPECT_EQ(area.currentIndex(), 0);
    // The key was gone before the close, so finding the code dock here shows that a move writes
    // the whole list, not only the panel that moved.
    EXPECT_EQ(QSettings().value("editor/mainArea").toStringList(), QStringList{"dock.code"});
    EXPECT_EQ(laid.tabTexts(), (QStringList{"Scene", "Code"}));

    // The menu entry follows a move made elsewhere.
    laid.layout->revealDock(laid.dock("dock.code"));
    // With the console gone, Code has slid from index 2 to 1, which is also why the close request
    // below uses 1.
    EXPECT_EQ(area.currentIndex(), 1);
    laid.actions.find("view.showScene")->trigger();
    EXPECT_EQ(area.currentIndex(), 0);
    emit area.tabCloseRequested(1);
    EXPECT_FALSE(codeEntry->isChecked());
    EXPECT_EQ(laid.codeMoves, (std::vector<bool>{true, false}));
}

TEST_F(WindowLayoutTest, ASecondWindowFindsTheTabsInTheirOrder)
{
    // Names a dock that neither window has, so restoring must pass over it without adding a tab.
    QSettings().setValue("editor/mainArea", QStringList{"dock.gone"});
    {
        // Destroyed at the end of this block, so the second window can learn the order only from
        // the settings.
        LaidOutWindow first;
        // Hierarchy enters second, leaves and comes in again, which puts it at the end: Timeline,
        // Hierarchy, Console turns into Timeline, Console, Hierarchy.
        for (const auto& [name, on] : {std::pair{"dock.timeline", true},
                                       {"dock.hierarchy", true},
                                       {"dock.console", true},
                                       {"dock.hierarchy", false},
                                       {"dock.hierarchy", true}}) {
            first.layout->setDockInMainArea(first.dock(name), on);
        }
    }
    LaidOutWindow second;
    EXPECT_EQ(second.tabTexts(), (QStringList{"Scene", "Timeline", "Console", "Hierarchy"}));
    // The order of the tabs is restored, but the new window still opens on the scene.
    EXPECT_EQ(second.tabs().currentIndex(), 0);
}

TEST_F(WindowLayoutTest, ResetLayoutBringsEveryPanelBackAndWritesNoLayout)
{
    LaidOutWindow laid;
    laid.window.show();
    QDockWidget* hierarchy = laid.dock("dock.hierarchy");
    QDockWidget* timeline = laid.dock("dock.timeline");
    // Closing hides this dock while the next step moves another into a tab, so one reset has to
    // undo both ways a panel can be away from its place.
    hierarchy->close();
    laid.layout->setDockInMainArea(timeline, true);
    QAction* reset = laid.actions.find("view.resetLayout");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->text(), "Reset Layout");
    reset->trigger();
    EXPECT_FALSE(laid.layout->dockInMainArea(timeline));
    // isHidden() tells whether the dock itself was hidden, whatever its parents' state.
    EXPECT_FALSE(hierarchy->isHidden());
    EXPECT_FALSE(timeline->isHidden());
    EXPECT_EQ(laid.tabTexts(), QStringList{"Scene"});
    // Moving a panel stores the main area list at once, but neither that nor the reset may write
    // the window's geometry or dock state.
    EXPECT_FALSE(QSettings().contains("editor/geometry"));
    EXPECT_FALSE(QSettings().contains("editor/state"));
}

} // namespace
} // namespace orvane::editor
