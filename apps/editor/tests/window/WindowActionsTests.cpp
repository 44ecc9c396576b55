// The window's command registry on its own: menus laid out from groups, checkable
// commands whose start state is no change, and actions made elsewhere taken in.

#include <vector>

#include <QAction>
#include <QMenu>
#include <QUndoStack>
#include <QWidget>

#include <gtest/gtest.h>

#include <orvane/test/WindowTest.h>

#include "WindowActions.h"

namespace orvane::editor {
namespace {

class WindowActionsTest : public orvane::test::WindowTest {
protected:
    QWidget owner_;
    // Declared after the widget it is built over, so it is destroyed first.
    WindowActions actions_{owner_};
};

TEST_F(WindowActionsTest, MenusListTheirGroupsInOrderWithOneSeparatorBetweenGroupsThatHaveAny)
{
    actions_.add({.id = "a.one", .text = "One", .menu = "first"});
    // Has an id but no menu, so the lookup by id finds it while no group lists it.
    actions_.add({.id = "b.key", .text = "Key only"});
    actions_.add({.id = "a.two", .text = "Two", .menu = "second"});
    actions_.add({.id = "a.three", .text = "Three", .menu = "first"});
    QMenu menu;
    // Two of the names here match no command, and one of them comes both first and last. Such
    // groups must leave no separator at either end and no doubled one between One, Three and Two.
    actions_.fillMenu(menu, {"empty", "first", "missing", "second", "empty"});
    QStringList entries;
    for (QAction* entry : menu.actions()) {
        entries << (entry->isSeparator() ? QStringLiteral("|") : entry->text());
    }
    EXPECT_EQ(entries, (QStringList{"One", "Three", "|", "Two"}));
    EXPECT_EQ(actions_.find("b.key")->objectName(), "b.key");
    EXPECT_EQ(actions_.find("b.none"), nullptr);
}

TEST_F(WindowActionsTest, CheckableCommandsStartAsAskedAndReportEveryLaterChange)
{
    std::vector<bool> changes;
    int triggers = 0;
    QAction* on = actions_.add({.id = "on",
                                .text = "On",
                                .handler = [&] { ++triggers; },
                                .checkable = true,
                                .checked = true,
                                .toggled = [&](bool state) { changes.push_back(state); }});
    EXPECT_TRUE(on->isChecked());
    // The command was added with its checked state already on, and that start must not reach the
    // toggled handler.
    EXPECT_TRUE(changes.empty());
    // toggle() flips the state without emitting triggered, while trigger() flips it and emits
    // triggered as well. So from on, the states reported are false then true, yet the handler runs
    // once.
    on->toggle();
    on->trigger();
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_EQ(triggers, 1);
}

TEST_F(WindowActionsTest, AnAdoptedActionKeepsItsOwnTextAndTakesTheRest)
{
    QUndoStack history;
    QAction* undo = actions_.adopt(history.createUndoAction(&owner_, "Undo"),
                                   {.id = "edit.undo", .keys = QKeySequence("Ctrl+Z"), .menu = "history"});
    EXPECT_EQ(actions_.find("edit.undo"), undo);
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(actions_.inMenu("history"), QList<QAction*>{undo});
    // The undo stack rewrites its action's text on a push, putting the prefix before the command's
    // text. Adoption must leave that link working, so Undo becomes Undo Move.
    history.push(new QUndoCommand("Move"));
    EXPECT_EQ(undo->text(), "Undo Move");
}

} // namespace
} // namespace orvane::editor
