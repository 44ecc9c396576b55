// The editor window over a real project made from a template in a temporary folder,
// offscreen: its docks and their places, the menus, the action table, the viewport's
// own keys, the controls box, clearing the saved game, the status chips, the start-up
// document, the close question for unsaved code and the code page in the main area.
// The keys pressed on the window are tested on the X display (EditorWindowKeysTests).

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QMessageBox>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/collab/CollabPanel.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/panels/ContentBrowserPanel.h>
#include <orvane/panels/DocumentPanel.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/panels/GraphEditorPanel.h>
#include <orvane/panels/QuickOpenDialog.h>
#include <orvane/panels/TimelinePanel.h>
#include <orvane/panels/TransformGizmo.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/scene/TimelineFile.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/FindAction.h>
#include <orvane/test/Files.h>
#include <orvane/test/FolderSwap.h>
#include <orvane/test/SettingsSandbox.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "code/CodeEdit.h"

namespace orvane::editor {
namespace {

// The windows that tests open are locals of the test body, so they are destroyed before the
// fixture's members and app_ outlives each window that refers to it.
class EditorWindowTest : public orvane::test::WindowTest {
protected:
    // Makes the project on disk from the template, then moves it into the window, so a test reads
    // it back through window->project(). The check is an EXPECT because a fatal gtest assertion
    // cannot stand in a function that returns a value.
    std::unique_ptr<EditorWindow> open(const std::filesystem::path& folder, ProjectTemplate templ)
    {
        auto project = Project::create(folder, "Demo", templ);
        EXPECT_TRUE(project.has_value());
        return std::make_unique<EditorWindow>(app_, std::move(*project));
    }

    QAction* action(EditorWindow& window, const QString& text) { return orvane::test::findAction(window, text); }

    // Members are built in this order and destroyed in reverse: the settings sandbox and the
    // temporary folder exist before app_ and are still there while it goes.
    orvane::test::SettingsSandbox settings_;
    orvane::test::TempDir dir_;
    app::AppContext app_{app::AppOptions{}};
};

TEST_F(EditorWindowTest, DocksMenusAndActionsAreBuiltInTheirPlaces)
{
    auto window = open(dir_.path() / "Demo", ProjectTemplate::Empty);
    // One expected dock: its object name for the lookup, the title and area it must have, and the
    // value of its panelIcon property.
    struct DockRow {
        const char* name;
        const char* title;
        Qt::DockWidgetArea area;
        const char* icon;
    };
    // The order of the rows matters: row i must also be entry i of the View menu. By area there is
    // one dock on the left, three on the right and five at the bottom, which the tab counts below
    // rely on.
    const DockRow docks[] = {
        {"dock.hierarchy", "Hierarchy", Qt::LeftDockWidgetArea, "hierarchy"},
        {"dock.inspector", "Inspector", Qt::RightDockWidgetArea, "settings"},
        {"dock.content", "Content Browser", Qt::BottomDockWidgetArea, "folder"},
        {"dock.console", "Console", Qt::BottomDockWidgetArea, "console"},
        {"dock.code", "Code", Qt::BottomDockWidgetArea, "console"},
        {"dock.profiler", "Profiler", Qt::RightDockWidgetArea, "chart"},
        {"dock.timeline", "Timeline", Qt::BottomDockWidgetArea, "animation"},
        {"dock.graph", "Visual Script", Qt::BottomDockWidgetArea, "hierarchy"},
        {"dock.session", "Session", Qt::RightDockWidgetArea, "users"},
    };
    // Only direct children count as the window's docks, so one nested deeper in a panel would not
    // upset the number. A new dock fails here until it gets a row above.
    const auto all = window->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(all.size(), std::size(docks));
    // Index 3 is the View menu, counting from File at 0; the menu order itself is checked further
    // down, so a menu inserted before View must change this index too.
    const QList<QAction*> viewEntries = window->menuBar()->actions().at(3)->menu()->actions();
    for (std::size_t i = 0; i < std::size(docks); ++i) {
        SCOPED_TRACE(docks[i].name);
        auto* dock = window->findChild<QDockWidget*>(QString::fromLatin1(docks[i].name));
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->windowTitle(), QString::fromLatin1(docks[i].title));
        EXPECT_EQ(window->dockWidgetArea(dock), docks[i].area);
        EXPECT_EQ(dock->property("panelIcon").toString(), QString::fromLatin1(docks[i].icon));
        // Compares pointers, not texts: the menu must hold the dock's own toggle action, which Qt
        // keeps in step when the dock is closed by other means.
        EXPECT_EQ(viewEntries.at(int(i)), dock->toggleViewAction());
    }
    const auto content = window->findChild<QDockWidget*>(QStringLiteral("dock.content"));
    // tabifiedDockWidgets() leaves out the dock it is asked about, so five bottom docks in one tab
    // group give 4, and the three on the right give 2.
    EXPECT_EQ(window->tabifiedDockWidgets(content).size(), 4);
    const auto inspector = window->findChild<QDockWidget*>(QStringLiteral("dock.inspector"));
    EXPECT_EQ(window->tabifiedDockWidgets(inspector).size(), 2);

    QStringList menus;
    for (QAction* menu : window->menuBar()->actions()) {
        menus << menu->text();
    }
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Create", "&View", "&Play", "&Scripts", "&Collaborate", "&Help"}));

    // One expected action as it stands right after the window is built. The keys are compared as
    // an ordered list, so the main shortcut has to come first.
    struct ActionRow {
        const char* text;
        QList<QKeySequence> keys;
        Qt::ShortcutContext context;
        bool checkable;
        bool checked;
    };
    // A standard key the platform binds to nothing gives no shortcut.
    const auto standard = [](QKeySequence::StandardKey key) {
        const QKeySequence keys(key);
        // An action without shortcuts reports an empty list, not a list holding one empty
        // sequence, so an unbound standard key must become an empty list to compare equal.
        return keys.isEmpty() ? QList<QKeySequence>() : QList<QKeySequence>{keys};
    };
    // Ctrl+Y after the platform's Redo, once: twice, the key would be ambiguous.
    QList<QKeySequence> redoKeys = standard(QKeySequence::Redo);
    // Where Redo is Ctrl+Shift+Z the expected list is that key and then Ctrl+Y; where Redo is
    // already Ctrl+Y the list keeps its single entry.
    if (!redoKeys.contains(QKeySequence("Ctrl+Y"))) {
        redoKeys << QKeySequence("Ctrl+Y");
    }
    // Save As has a key of its own where the platform gives it none.
    QList<QKeySequence> saveAsKeys = standard(QKeySequence::SaveAs);
    if (saveAsKeys.isEmpty()) {
        saveAsKeys << QKeySequence("Ctrl+Shift+S");
    }
    // An ApplicationShortcut also works while another window of the program is active, a
    // WindowShortcut just in its own window. Move and Rotate carry no shortcut here: the number
    // keys reach the gizmo through the viewport's key handler, as ViewportKeysFollowTheirModifiers
    // shows with 3. Move starts checked and Rotate does not, since one gizmo mode is on at a time.
    const ActionRow actions[] = {
        {"New Scene", standard(QKeySequence::New), Qt::WindowShortcut, false, false},
        {"Save Scene", standard(QKeySequence::Save), Qt::ApplicationShortcut, false, false},
        {"Save Scene As…", saveAsKeys, Qt::WindowShortcut, false, false},
        {"Import Model…", {QKeySequence("Ctrl+I")}, Qt::WindowShortcut, false, false},
        {"Exit", standard(QKeySequence::Quit), Qt::WindowShortcut, false, false},
        {"Redo", redoKeys, Qt::WindowShortcut, false, false},
        {"Duplicate", {QKeySequence("Ctrl+D")}, Qt::WindowShortcut, false, false},
        {"Frame Selection", {QKeySequence("F")}, Qt::WindowShortcut, false, false},
        {"Go to File or Entity…", {QKeySequence("Ctrl+P")}, Qt::ApplicationShortcut, false, false},
        {"Show Scene", {QKeySequence("Ctrl+1")}, Qt::WindowShortcut, false, false},
        {"Play", {QKeySequence("F5")}, Qt::ApplicationShortcut, false, false},
        {"Stop", {QKeySequence("Shift+F5")}, Qt::ApplicationShortcut, false, false},
        {"Look Through Scene Camera", {QKeySequence("F8")}, Qt::WindowShortcut, true, true},
        {"Show Grid", {QKeySequence("G")}, Qt::WindowShortcut, true, true},
        {"Show Scene Icons", {QKeySequence("Shift+G")}, Qt::WindowShortcut, true, true},
        {"V-Sync", {}, Qt::WindowShortcut, true, true},
        {"Build Scripts", {QKeySequence("Ctrl+B")}, Qt::WindowShortcut, false, false},
        {"Move (1)", {}, Qt::WindowShortcut, true, true},
        {"Rotate (2)", {}, Qt::WindowShortcut, true, false},
    };
    for (const auto& row : actions) {
        SCOPED_TRACE(row.text);
        // Some texts end in an ellipsis character, which is outside Latin-1, so they are decoded
        // as UTF-8; a Latin-1 conversion would find no such action.
        QAction* found = action(*window, QString::fromUtf8(row.text));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->shortcuts(), row.keys);
        EXPECT_EQ(found->shortcutContext(), row.context);
        EXPECT_EQ(found->isCheckable(), row.checkable);
        EXPECT_EQ(found->isChecked(), row.checked);
    }
}

TEST_F(EditorWindowTest, ViewportControlsListsEveryControlInOneTable)
{
    auto window = open(dir_.path() / "Demo", ProjectTemplate::Empty);
    // The box is compared with the exact text built from these rows, so a changed wording, an
    // added control or a different order has to be made here as well.
    const std::pair<const char*, const char*> rows[] = {
        {"W A S D / arrows", "Fly (mouse over or click the viewport)"},
        {"Q / E", "Down / up"},
        {"Shift", "Move faster"},
        {"Right mouse + drag", "Look around"},
        {"Right mouse + wheel", "Change fly speed"},
        {"Middle mouse + drag", "Pan"},
        {"Wheel", "Dolly"},
        {"Left click", "Select"},
        {"1 / 2 / 3", "Move / rotate / scale gizmo (Ctrl snaps)"},
        {"Esc", "Clear selection"},
        {"F", "Frame selection"},
        {"G", "Toggle grid"},
        {"Ctrl+Z / Ctrl+Shift+Z", "Undo / redo"},
        {"F5 / F6 / Shift+F5", "Play / Pause / Stop"},
        {"F8", "Toggle scene camera in play mode"},
    };
    QString expected = "<table cellspacing='6'>";
    for (const auto& [keys, description] : rows) {
        // Both placeholders are filled in one call, so text put in for the first is not searched
        // again for the second. The rows go in without HTML escaping, which works as none of them
        // holds an angle bracket or an ampersand.
        expected += QString("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(keys, description);
    }
    expected += "</table>";

    QString title;
    QString text;
    int buttons = 0;
    // The answer has to be waiting before the action is triggered, because a modal box holds up
    // trigger() until it is closed. The callback returns an empty string when it has dealt with
    // the box, or else the reason why the widget was not the expected one.
    orvane::test::DialogAnswer box("the controls box", orvane::test::DialogAnswer::Source::Modal,
                                   [&](QWidget& widget) -> std::string {
                                       auto* message = qobject_cast<QMessageBox*>(&widget);
                                       if (message == nullptr || message->button(QMessageBox::Ok) == nullptr) {
                                           return "no message box with OK";
                                       }
                                       // Title, text and button count are copied out before the
                                       // click, as the box may be gone once OK closes it; the
                                       // checks then run on the copies after trigger() has
                                       // returned.
                                       title = message->windowTitle();
                                       text = message->text();
                                       buttons = static_cast<int>(message->buttons().size());
                                       message->button(QMessageBox::Ok)->click();
                                       return {};
                                   });
    QAction* controls = action(*window, "Viewport Controls");
    ASSERT_NE(controls, nullptr);
    controls->trigger();
    EXPECT_TRUE(box.answered());
    EXPECT_EQ(title, "Viewport Controls");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(buttons, 1);
}

// The status bar draws a message from its left edge up to the first permanent widget it
// shows. The scene's path stays readable beside a message, whether the message came
// before the window was shown (as a joining guest's does) or after.
TEST_F(EditorWindowTest, StatusMessagesLeaveTheScenePathReadable)
{
    auto window = open(dir_.path() / "Demo", ProjectTemplate::Empty);
    window->resize(1280, 720);
    QLabel* path = nullptr;
    for (QLabel* label : window->statusBar()->findChildren<QLabel*>()) {
        // The scene's label is recognised by the file suffix in its text. The loop keeps the last
        // match and goes on with the old value otherwise, so path stays null if no label ends in
        // .oscene.
        path = label->text().endsWith(QStringLiteral(".oscene")) ? label : path;
    }
    ASSERT_NE(path, nullptr);
    const QString message = QStringLiteral("Joined the live session.");
    // Where the message ends: 6 pixels plus its width in the status bar's own font. The path label
    // has to begin to the right of this.
    const int messageEnd = 6 + window->statusBar()->fontMetrics().horizontalAdvance(message);
    // This message is set while the window is still hidden, which is the first of the two cases.
    // The timeout of 60000 milliseconds keeps it from running out before the checks.
    window->statusBar()->showMessage(message, 60000);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The first pass checks the message set before show(). Its last lines clear that message and
    // set it again on the visible window, so the second pass checks one that came later.
    for (const char* when : {"shown before the window", "shown after"}) {
        SCOPED_TRACE(when);
        EXPECT_EQ(window->statusBar()->currentMessage(), message);
        EXPECT_TRUE(path->isVisible());
        EXPECT_LT(messageEnd, path->geometry().left());
        window->statusBar()->clearMessage();
        window->statusBar()->showMessage(message, 60000);
        // Lets the status bar handle its pending layout and paint events before the next pass
        // measures the label.
        QCoreApplication::processEvents();
    }
}

// Clearing deletes the play mode's save file and nothing beside it, never through a
// Saved folder that leads out of the project.
TEST_F(EditorWindowTest, ClearSavedGameDataDeletesOnlyTheSaveFile)
{
    namespace fs = std::filesystem;
    auto window = open(dir_.path() / "Demo", ProjectTemplate::Empty);
    const fs::path root = window->project().rootDir();
    // A folder beside the project and inside the same temporary folder: out of the project's
    // reach, yet removed with the rest of the test's files.
    const fs::path outside = dir_.path() / "Elsewhere";
    // The parent folders are made first, since writing a file does not create them and some of the
    // neighbours lie in folders that nothing else here makes.
    const auto put = [](const fs::path& file) {
        fs::create_directories(file.parent_path());
        orvane::test::writeFileBytes(file, "{}");
    };
    // Each neighbour stands for a deletion that reaches too far: a name that merely begins like
    // the save, another file in Saved, the same name in a subfolder, the same name elsewhere in
    // the project, and the same name outside it.
    const std::vector<fs::path> neighbours = {root / "Saved" / "GameSave.json.bak", root / "Saved" / "Thumbnail.png",
                                              root / "Saved" / "Slot" / "GameSave.json",
                                              root / "Content" / "GameSave.json", outside / "GameSave.json"};
    for (const fs::path& file : neighbours) {
        put(file);
    }
    QAction* clear = action(*window, "Clear Saved Game Data");
    ASSERT_NE(clear, nullptr);
    const fs::path save = root / "Saved" / "GameSave.json";

    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    // The cases run in this order on one project, and each needs the save path free when it
    // starts: create_symlink fails on a path that exists, so the last case relies on the clearings
    // before it. Having no save counts as success and gives the same message.
    const Case cases[] = {
        {"the save file", [&] { put(save); }},
        {"no save file", [] {}},
        {"a link in its place", [&] { fs::create_symlink(outside / "GameSave.json", save); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Without this the message of the round before would still stand, and a clearing that did
        // nothing would pass the check below.
        window->statusBar()->clearMessage();
        auto yes = orvane::test::answerMessageBox(QStringLiteral("Delete"));
        clear->trigger();
        EXPECT_TRUE(yes.answered());
        EXPECT_EQ(window->statusBar()->currentMessage(), "Saved game data cleared");
        // symlink_status looks at the path itself and does not follow a link. In the link case
        // this shows that the link is gone, while the loop below shows that its target in
        // Elsewhere is still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(save)));
        for (const fs::path& file : neighbours) {
            EXPECT_TRUE(fs::exists(file)) << file;
        }
    }

    // A Saved folder that leads out of the project: nothing there is deleted.
    fs::remove_all(root / "Saved");
    // From here on Saved/GameSave.json leads to Elsewhere/GameSave.json, which exists, so a
    // deletion that simply followed the path would remove the outside file.
    fs::create_directory_symlink(outside, root / "Saved");
    window->statusBar()->clearMessage();
    {
        auto yes = orvane::test::answerMessageBox(QStringLiteral("Delete"));
        // Two boxes come one after the other: the question, answered with Delete, and then the
        // refusal, which is matched by its title, its OK button and its full text with the
        // folder's path.
        auto refusal =
            orvane::test::answerMessageBox("Clear Saved Game Data", QMessageBox::Ok,
                                           QString::fromStdString("Nothing was deleted: '" + (root / "Saved").string() +
                                                                  "' is a link or not a folder"));
        clear->trigger();
        EXPECT_TRUE(refusal.answered());
    }
    EXPECT_TRUE(fs::exists(outside / "GameSave.json"));
    // A refusal must not be followed by the message of success.
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
}

// What a game saved cannot be had back: clearing asks first, and only its Delete button
// deletes; Cancel, Return on the default button and Escape keep the save.
TEST_F(EditorWindowTest, ClearSavedGameDataAsksFirstAndCancelKeepsTheSave)
{
    namespace fs = std::filesystem;
    auto window = open(dir_.path() / "Demo", ProjectTemplate::Empty);
    const fs::path save = window->project().rootDir() / "Saved" / "GameSave.json";
    fs::create_directories(save.parent_path());
    // The content is distinctive so that the checks below can tell an untouched save from one that
    // was deleted and written again.
    orvane::test::writeFileBytes(save, "{\"level\": 3}");
    QAction* clear = action(*window, "Clear Saved Game Data");
    ASSERT_NE(clear, nullptr);

    struct Case {
        const char* name;
        // A function and not a ready answer: each round makes its own just before the box opens,
        // and it is gone again before the next round makes another.
        std::function<orvane::test::DialogAnswer()> answer;
    };
    const Case keeping[] = {
        {"Cancel", [] { return orvane::test::answerMessageBox("Clear Saved Game Data", QMessageBox::Cancel); }},
        {"Return on the default button",
         [] { return orvane::test::dismissMessageBox(orvane::test::BoxDismissal::Return); }},
        {"Escape", [] { return orvane::test::dismissMessageBox(orvane::test::BoxDismissal::Escape); }},
    };
    for (const Case& c : keeping) {
        SCOPED_TRACE(c.name);
        window->statusBar()->clearMessage();
        auto answer = c.answer();
        clear->trigger();
        EXPECT_TRUE(answer.answered());
        // Comparing the bytes covers both losses at once, a deleted save and one that was emptied
        // or rewritten.
        EXPECT_EQ(orvane::test::readFileBytes(save), "{\"level\": 3}");
        EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
    }

    // The same file has come through three refused rounds, so this last one shows that the action
    // does delete once Delete is pressed, and that the rounds above did not pass merely because it
    // does nothing.
    auto yes = orvane::test::answerMessageBox(QStringLiteral("Delete"));
    clear->trigger();
    EXPECT_TRUE(yes.answered());
    EXPECT_FALSE(fs::exists(fs::symlink_status(save)));
    EXPECT_EQ(window->statusBar()->currentMessage(), "Saved game data cleared");
}

// Another program swaps the Saved folder with a link to a folder outside while the
// save is cleared: a removal by path after a check would now and then delete the file
// out there. Each clearing either removes within the project or says why it did not.
TEST_F(EditorWindowTest, ClearingTheSaveNeverDeletesOutsideWhileSavedIsSwappedForALink)
{
    namespace fs = std::filesystem;
    auto window = open(dir_.path() / "Demo", ProjectTemplate::Empty);
    const fs::path root = window->project().rootDir();
    const fs::path outside = dir_.path() / "Elsewhere";
    fs::create_directories(outside);
    orvane::test::writeFileBytes(outside / "GameSave.json", "{\"theirs\": 1}");
    fs::create_directories(root / "Saved");
    // The link that trades places with Saved. With the two swapped, Saved/GameSave.json is the
    // file in Elsewhere; swapped back, it is a path in the real folder, where no save is ever put.
    fs::create_directory_symlink(outside, root / "Linked");
    QAction* clear = action(*window, "Clear Saved Game Data");
    ASSERT_NE(clear, nullptr);

    // Each clearing is asked about first, and whether it is refused depends on the race:
    // every box is answered as it comes.
    int refusals = 0;
    // A timer and not a prepared answer, since the number of boxes in a round is not known
    // beforehand: one for a clearing that goes through, two for a refused one.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        // The timer also fires between boxes, when no modal widget is active; the cast then gives
        // null and there is nothing to do.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        // The Cancel button tells the two boxes apart: the question has one, the refusal does not.
        if (box->button(QMessageBox::Cancel) != nullptr) {
            for (QAbstractButton* button : box->buttons()) {
                // The button is found by its text, as the box's Delete is not looked up as a
                // standard button here.
                if (button->text() == "Delete") {
                    button->click();
                }
            }
            return;
        }
        // Just the beginning is compared, because what follows depends on the moment at which the
        // swap got in the way.
        EXPECT_TRUE(box->text().startsWith("Nothing was deleted: ")) << box->text().toStdString();
        ++refusals;
        box->button(QMessageBox::Ok)->click();
    });
    // With an interval of 0 the timer fires on each turn of the event loop, including the nested
    // loop that a modal box runs inside trigger(). Started later, the first box would wait for
    // ever.
    answerer.start(0);
    // Both counters steer the loop below. If 300 rounds gave 40 clearings and no refusal, it goes
    // on until the first refusal; the limit of 5000 rounds ends it if one outcome never comes, and
    // the loss of the outside file ends it at once.
    int cleared = 0;
    // Swapping begins only now, when both the real folder and the link exist under the names it
    // exchanges.
    orvane::test::FolderSwap swap(root / "Saved", root / "Linked");
    // At least 300 rounds, and on until both outcomes were seen, however the swapping
    // thread is scheduled.
    for (int n = 0; (n < 300 || cleared == 0 || refusals == 0) && n < 5000 && fs::exists(outside / "GameSave.json");
         ++n) {
        window->statusBar()->clearMessage();
        clear->trigger();
        // A round adds 1 only when its own message reports success; the message was cleared before
        // the trigger, so a refused round adds 0 and is counted by the timer's callback instead.
        cleared += window->statusBar()->currentMessage() == "Saved game data cleared" ? 1 : 0;
    }
    // The swapping ends before the final checks.
    swap.stop();
    answerer.stop();

    // Proof that the race took place: without any swap the outside file would have survived for no
    // reason worth testing.
    EXPECT_GT(swap.swaps(), 0);
    EXPECT_GT(cleared, 0);
    EXPECT_GT(refusals, 0);
    // Read through Elsewhere's own path, which does not depend on where Saved and its link were
    // left.
    EXPECT_EQ(orvane::test::readFileBytes(outside / "GameSave.json"), "{\"theirs\": 1}");
}

TEST_F(EditorWindowTest, ViewportKeysFollowTheirModifiers)
{
    auto window = open(dir_.path() / "Demo", ProjectTemplate::Empty);
    EditorViewportClient& client = window->viewportClient();
    QAction* grid = action(*window, "Show Grid");
    QAction* icons = action(*window, "Show Scene Icons");
    // A key with its modifiers, and whether the viewport is to take it: onKeyPressed() returns
    // true for a key it used and false for one it leaves alone.
    struct KeyRow {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool used;
    };
    // Modifiers have to match, not just the key: Z, Y and D do nothing without Ctrl, while G and 2
    // are refused with Ctrl although they work alone. The refused Ctrl+G must leave the grid on,
    // which the checks after the loop depend on.
    const KeyRow rows[] = {
        {Qt::Key_Z, Qt::NoModifier, false},
        {Qt::Key_Z, Qt::ControlModifier, true},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_Y, Qt::ControlModifier, true},
        {Qt::Key_Y, Qt::NoModifier, false},
        {Qt::Key_D, Qt::NoModifier, false},
        {Qt::Key_D, Qt::ControlModifier, true},
        {Qt::Key_Delete, Qt::NoModifier, true},
        {Qt::Key_G, Qt::ControlModifier, false},
        {Qt::Key_2, Qt::ControlModifier, false},
        {Qt::Key_Escape, Qt::NoModifier, true},
        {Qt::Key_K, Qt::NoModifier, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(client.onKeyPressed(row.key, row.modifiers), row.used);
    }
    // Shift+G and G share a key but switch different things. Icons and grid both start on, so
    // after Shift+G the icons must be off and the grid still on, in the menu action as well as in
    // the client's own flag.
    EXPECT_TRUE(client.onKeyPressed(Qt::Key_G, Qt::ShiftModifier));
    EXPECT_FALSE(icons->isChecked());
    EXPECT_TRUE(grid->isChecked());
    EXPECT_FALSE(client.showSceneIcons);
    EXPECT_TRUE(client.onKeyPressed(Qt::Key_G, Qt::NoModifier));
    EXPECT_FALSE(client.showGrid);
    EXPECT_TRUE(client.onKeyPressed(Qt::Key_3, Qt::NoModifier));
    // One key press has to reach both ends: the checked action in the window and the mode of the
    // gizmo that the viewport draws.
    EXPECT_TRUE(action(*window, "Scale (3)")->isChecked());
    EXPECT_EQ(client.gizmo().mode(), GizmoMode::Scale);
}

TEST_F(EditorWindowTest, MissingDefaultSceneStartsEmptyDirtyAndBoundToItsPath)
{
    const auto folder = dir_.path() / "Demo";
    // The fixture's open() is not used here, because the scene file has to be removed after the
    // project is made and before a window reads it.
    auto project = Project::create(folder, "Demo", ProjectTemplate::Empty);
    ASSERT_TRUE(project.has_value());
    // defaultScene() is relative to the project folder, and it is read now because the project is
    // moved into the window below.
    const auto scene = folder / project->defaultScene();
    std::filesystem::remove(scene);
    EditorWindow window(app_, std::move(*project));
    ASSERT_NE(window.editScene(), nullptr);
    EXPECT_EQ(window.scenePath(), QString::fromStdString(scene.string()));
    // Dirty because the scene exists in memory alone, while the window already knows the path at
    // which it belongs.
    EXPECT_TRUE(window.context().isDirty());
    // The star directly before the dash marks unsaved changes; the scene's name in front of it is
    // left open.
    EXPECT_TRUE(window.windowTitle().contains("* — Demo — Orvane Editor"));
    const auto labels = window.statusBar()->findChildren<QLabel*>();
    const bool speedShown = std::any_of(labels.begin(), labels.end(),
                                        [](QLabel* label) { return label->text() == "Camera speed 4.0 m/s"; });
    EXPECT_TRUE(speedShown);
}

TEST_F(EditorWindowTest, WithoutAViewportTheSceneTabSaysWhyAndTheFpsChipStaysEmpty)
{
    auto window = open(dir_.path() / "Demo", ProjectTemplate::Empty);
    // The label exists from the start but is empty: the attempt to set up the viewport comes
    // later, from the event loop, so the reason appears only after some turns of it.
    auto* error = window->findChild<QLabel*>("renderErrorLabel");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->text().isEmpty());
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
    }
    // The heading and the blank line are fixed; the reason that follows depends on the machine and
    // is not compared.
    EXPECT_TRUE(error->text().startsWith("Viewport unavailable\n\n"));
    // The label is a page of the stack that also serves the scene tab, so its parent gives the
    // stack, and being the current page means that the reason is what the user sees.
    auto* stack = qobject_cast<QStackedWidget*>(error->parentWidget());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->currentWidget(), error);
    const auto labels = window->statusBar()->findChildren<QLabel*>();
    EXPECT_FALSE(
        std::any_of(labels.begin(), labels.end(), [](QLabel* label) { return label->text().endsWith(" fps"); }));
}

TEST_F(EditorWindowTest, DefaultSceneOpensClean)
{
    auto window = open(dir_.path() / "Demo", ProjectTemplate::Empty);
    ASSERT_NE(window->editScene(), nullptr);
    EXPECT_FALSE(window->context().isDirty());
    EXPECT_FALSE(window->windowTitle().contains('*'));
    // The same object, not an equal copy: edits made through the context must land in the scene
    // that the window shows and saves.
    EXPECT_EQ(window->context().scene(), window->editScene());
}

} // namespace
} // namespace orvane::editor

namespace orvane::editor {
namespace {

// Works on one window over a fresh project from the Empty template. Tests change the scene through
// makeDirty() and read back what the window calls it through naming().
class SceneDocumentTest : public orvane::test::WindowTest {
protected:
    // The body runs after dir_ and app_ are built, as it needs both. Fatal gtest assertions cannot
    // be used in a constructor, hence the EXPECT.
    SceneDocumentTest()
    {
        auto project = Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty);
        EXPECT_TRUE(project.has_value());
        // Taken before the project is moved into the window on the next line; afterwards it could
        // not be read from here.
        root_ = project->rootDir();
        window_ = std::make_unique<EditorWindow>(app_, std::move(*project));
    }

    QString text(const std::filesystem::path& path) const { return QString::fromStdString(path.string()); }
    // Renames the scene through the context's edit(), so that the change counts as an edit and
    // marks the scene dirty. The name Edited also lets a test see whether the changed scene is
    // still the open one.
    void makeDirty()
    {
        window_->context().edit("Rename", [](Scene& scene) { scene.setName("Edited"); });
    }
    // The title, the tool bar's scene and the status bar's path.
    std::string naming() const
    {
        // Joins the three places into one string, so a single comparison catches any one of them
        // lagging behind the others. The two labels are found by object name, which ties those
        // names to this test.
        return QStringList{window_->windowTitle(), window_->findChild<QLabel*>("toolbarScene")->text(),
                           window_->findChild<QLabel*>("scenePath")->text()}
            .join(" | ")
            .toStdString();
    }

    orvane::test::SettingsSandbox settings_;
    orvane::test::TempDir dir_;
    app::AppContext app_{app::AppOptions{}};
    std::filesystem::path root_;
    // Declared last and so destroyed first, while the context, the settings and the project folder
    // it uses are still there.
    std::unique_ptr<EditorWindow> window_;
};

TEST_F(SceneDocumentTest, SaveAsAppendsTheSceneSuffixAndCancelChangesNothing)
{
    const QString before = window_->scenePath();
    makeDirty();
    {
        const auto cancel = orvane::test::cancelFileDialog();
        // Cancelling the file dialog counts as not saved: the call returns false, and path and
        // unsaved mark stay as they were.
        EXPECT_FALSE(window_->saveSceneAs());
        EXPECT_TRUE(cancel.answered());
    }
    EXPECT_EQ(window_->scenePath(), before);
    EXPECT_TRUE(window_->context().isDirty());

    // The first from unsaved changes, the others from a clean scene: each names the
    // new file at once everywhere.
    const std::pair<const char*, const char*> names[] = {
        {"Level", "Level.oscene"}, {"Arena.OSCENE", "Arena.OSCENE.oscene"}, {"Cave.oscene", "Cave.oscene"}};
    // The suffix is added unless the name already ends in it in lower case: Level becomes
    // Level.oscene, Arena.OSCENE becomes Arena.OSCENE.oscene, and Cave.oscene stays as it is.
    for (const auto& [given, written] : names) {
        SCOPED_TRACE(given);
        {
            const auto answer = orvane::test::answerFileDialog(text(root_ / given));
            ASSERT_TRUE(window_->saveSceneAs());
            EXPECT_TRUE(answer.answered());
        }
        EXPECT_EQ(window_->scenePath(), text(root_ / written));
        EXPECT_TRUE(std::filesystem::exists(root_ / written));
        // completeBaseName() takes off just the last suffix, so Arena.OSCENE.oscene gives
        // Arena.OSCENE; baseName() would stop at the first dot and give Arena.
        const QString name = QFileInfo(text(root_ / written)).completeBaseName();
        EXPECT_EQ(window_->editScene()->name(), name.toStdString());
        EXPECT_FALSE(window_->context().isDirty());
        // The file lies directly in the project folder, so the status bar's relative path is
        // simply the file name. The title has no star, as the save has cleared the unsaved mark.
        EXPECT_EQ(naming(), QStringList({name + " — Demo — Orvane Editor", name, written}).join(" | ").toStdString());
    }
}

TEST_F(SceneDocumentTest, FailedSaveAsKeepsThePreviousFileAndName)
{
    const QString before = window_->scenePath();
    makeDirty();
    const std::string edited = window_->editScene()->name();
    const std::string shown = naming();
    // A folder that is a file: no user can write there.
    std::ofstream(root_ / "plain.txt") << "x";
    // Two dialogs follow each other, first the file dialog and then the report of the failed
    // write, so both answers are made before the call.
    auto answer = orvane::test::answerFileDialog(text(root_ / "plain.txt" / "Level"));
    auto failure = orvane::test::answerMessageBox(QMessageBox::Ok);
    EXPECT_FALSE(window_->saveSceneAs());
    EXPECT_TRUE(failure.answered());
    EXPECT_EQ(window_->scenePath(), before);
    // A successful Save As names the scene after its file. On failure the scene has to keep the
    // name Edited, or it would be called Level with no such file on disk.
    EXPECT_EQ(window_->editScene()->name(), edited);
    EXPECT_TRUE(window_->context().isDirty());
    EXPECT_EQ(naming(), shown);
}

TEST_F(SceneDocumentTest, BrokenFileKeepsTheDocumentItsPathAndHistory)
{
    makeDirty();
    const QString before = window_->scenePath();
    // The pointer is kept to show that the very same scene object stays open, not one that was
    // reloaded or rebuilt.
    Scene* scene = window_->editScene();
    const int undoCount = window_->context().undoStack().count();
    std::ofstream(root_ / "broken.oscene") << "{ not a scene";
    auto failure = orvane::test::answerMessageBox(QMessageBox::Ok);
    // The scene is dirty here, yet with false as the second argument the box that is answered is
    // the report of the unreadable file.
    EXPECT_FALSE(window_->openScene(text(root_ / "broken.oscene"), false));
    EXPECT_TRUE(failure.answered());
    EXPECT_EQ(window_->editScene(), scene);
    EXPECT_EQ(window_->scenePath(), before);
    // The undo history has to survive as well; a history reset before the file proved readable
    // would cost the user the way back from the edit.
    EXPECT_EQ(window_->context().undoStack().count(), undoCount);
}

TEST_F(SceneDocumentTest, NewSceneAndOpenAskAboutTheDirtySceneFirst)
{
    const QString original = window_->scenePath();
    makeDirty();
    {
        auto cancel = orvane::test::answerMessageBox(QMessageBox::Cancel);
        // Cancel leaves the edited scene open, so the second call below starts from the same dirty
        // state and must ask again.
        window_->newScene();
        EXPECT_TRUE(cancel.answered());
        EXPECT_EQ(window_->editScene()->name(), "Edited");
    }
    {
        auto discard = orvane::test::answerMessageBox(QMessageBox::Discard);
        window_->newScene();
        EXPECT_TRUE(discard.answered());
    }
    EXPECT_EQ(window_->editScene()->name(), "Untitled");
    EXPECT_TRUE(window_->scenePath().isEmpty());
    EXPECT_FALSE(window_->context().isDirty());
    // The history goes with the discarded scene: its entries describe changes to a scene that is
    // no longer open.
    EXPECT_EQ(window_->context().undoStack().count(), 0);
    const auto labels = window_->statusBar()->findChildren<QLabel*>();
    EXPECT_TRUE(
        std::any_of(labels.begin(), labels.end(), [](QLabel* label) { return label->text() == "Unsaved scene"; }));

    // An untouched new scene is opened over without a question.
    EXPECT_TRUE(window_->openScene(original, true));
    EXPECT_EQ(window_->scenePath(), original);
}

// A timeline or visual script opened over one with unsaved changes: Escape, the
// close button and Cancel keep the open document as it is, Discard drops its changes,
// Save writes them first; a clean document is opened over without a question, and a
// file that cannot be read leaves the panel on the document it had.
TEST_F(SceneDocumentTest, OpeningADocumentOverAnUnsavedOneAsksSaveDiscardOrCancel)
{
    TimelineAsset timeline;
    // The length that marks a file as untouched: holdsEdit below takes any other duration on disk
    // as a sign that an edit was saved.
    timeline.duration = 10.0f;
    for (const char* name : {"Intro.otimeline", "Outro.otimeline"}) {
        ASSERT_TRUE(saveTimeline(timeline, root_ / name).has_value());
    }
    for (const char* name : {"First.ograph", "Second.ograph"}) {
        orvane::test::writeFileBytes(root_ / name, R"({"nodes": []})");
    }
    auto& browser = *window_->findChild<ContentBrowserPanel*>();
    auto& timelinePanel = *window_->findChild<TimelinePanel*>();
    auto& graph = *window_->findChild<GraphEditorPanel*>();
    // What the shared steps need for one kind of document: two files to switch between, a request
    // made by the content browser's own signal so that the window's handling is tested, an edit
    // that makes the panel dirty, and a look at the file for a saved edit.
    struct Kind {
        const char* name;
        DocumentPanel& panel;
        const char* dock;
        std::filesystem::path first, second;
        std::function<void(const QString&)> request;
        std::function<void()> edit;
        std::function<bool(const std::filesystem::path&)> holdsEdit; // the file on disk
    };
    // Gives 1 for the first edit and 2 for the second. A spin box reports no change when set to
    // the value it has, so each edit must differ from the length shown, and both differ from the
    // 10 in the files.
    int lengths = 0; // each edit a new length
    const Kind kinds[] = {
        {"timeline", timelinePanel, "dock.timeline", root_ / "Intro.otimeline", root_ / "Outro.otimeline",
         [&](const QString& path) { emit browser.openTimelineRequested(path); },
         [&] { timelinePanel.findChild<QDoubleSpinBox*>("length")->setValue(++lengths); },
         [](const std::filesystem::path& file) { return loadTimeline(file)->duration != 10.0f; }},
        {"visual script", graph, "dock.graph", root_ / "First.ograph", root_ / "Second.ograph",
         [&](const QString& path) { emit browser.openGraphRequested(path); },
         [&] { graph.addVariable(QStringLiteral("score"), QStringLiteral("number")); },
         [](const std::filesystem::path& file) {
             return orvane::test::readFileBytes(file).find("score") != std::string::npos;
         }},
    };
    using orvane::test::BoxDismissal;
    using orvane::test::DialogAnswer;
    // Three ways to turn the question down, each made afresh when its turn comes.
    const std::pair<const char*, std::function<DialogAnswer()>> keeps[] = {
        {"Escape", [] { return orvane::test::dismissMessageBox(BoxDismissal::Escape); }},
        {"close button", [] { return orvane::test::dismissMessageBox(BoxDismissal::CloseButton); }},
        {"Cancel", [] { return orvane::test::answerMessageBox(QMessageBox::Cancel); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        auto* dock = window_->findChild<QDockWidget*>(kind.dock);
        // The dock is closed first, so that its being shown afterwards is the work of the request.
        dock->close();
        kind.request(text(kind.first));
        ASSERT_EQ(kind.panel.file(), text(kind.first)) << "a clean panel opens without a question";
        // isHidden() and not isVisible(): the window itself is never shown in this test, and a
        // child of a hidden window is not visible even when its own dock is open.
        EXPECT_FALSE(dock->isHidden()) << "the panel is shown";

        kind.edit();
        ASSERT_TRUE(kind.panel.isDirty());
        for (const auto& [how, answer] : keeps) {
            SCOPED_TRACE(how);
            {
                DialogAnswer keep = answer();
                kind.request(text(kind.second));
                EXPECT_TRUE(keep.answered());
            }
            // A question turned down must leave three things alone: the open file, its unsaved
            // mark, and the bytes on disk.
            EXPECT_EQ(kind.panel.file(), text(kind.first));
            EXPECT_TRUE(kind.panel.isDirty());
            EXPECT_FALSE(kind.holdsEdit(kind.first));
        }
        {
            auto discard = orvane::test::answerMessageBox(QMessageBox::Discard);
            kind.request(text(kind.second));
            EXPECT_TRUE(discard.answered());
        }
        EXPECT_EQ(kind.panel.file(), text(kind.second));
        EXPECT_FALSE(kind.panel.isDirty());
        EXPECT_FALSE(kind.holdsEdit(kind.first)) << "Discard writes nothing";

        // The second file is the open one now, so this edit belongs to it and the Save below has
        // to write to it, not to the file being opened.
        kind.edit();
        {
            auto save = orvane::test::answerMessageBox(QMessageBox::Save);
            kind.request(text(kind.first));
            EXPECT_TRUE(save.answered());
        }
        EXPECT_EQ(kind.panel.file(), text(kind.first));
        EXPECT_TRUE(kind.holdsEdit(kind.second)) << "Save writes the open document first";

        {
            auto failure = orvane::test::answerMessageBox(QMessageBox::Ok);
            // The name is built from the kind's own suffix, such as Missing.otimeline, and no such
            // file exists. The panel is clean after the save, so the one box to answer is the
            // report of the failure.
            kind.request(text(root_ / ("Missing" + kind.first.extension().string())));
            EXPECT_TRUE(failure.answered());
        }
        EXPECT_EQ(kind.panel.file(), text(kind.first));
    }
}

TEST_F(SceneDocumentTest, LeavingAsksAboutEachUnsavedDocumentByItsFiles)
{
    TimelineAsset timeline;
    const auto intro = root_ / "Intro.otimeline";
    ASSERT_TRUE(saveTimeline(timeline, intro).has_value());
    const auto rules = root_ / "Rules.ograph";
    orvane::test::writeFileBytes(rules, R"({"nodes": []})");
    std::ofstream(root_ / "A.cpp") << "int a;\n";
    std::ofstream(root_ / "B.cpp") << "int b;\n";
    auto& timelinePanel = *window_->findChild<TimelinePanel*>();
    auto& graph = *window_->findChild<GraphEditorPanel*>();
    auto& code = *window_->findChild<CodeEditorPanel*>();
    ASSERT_TRUE(timelinePanel.open(text(intro)));
    timelinePanel.findChild<QDoubleSpinBox*>("length")->setValue(4.0);
    ASSERT_TRUE(graph.open(text(rules)));
    graph.addVariable(QStringLiteral("score"), QStringLiteral("number"));
    for (const char* name : {"A.cpp", "B.cpp"}) {
        // The text goes in at the start of the file, where the cursor stands, so B.cpp becomes the
        // changed line followed by its old line; the last check of the test compares exactly that.
        code.openFile(text(root_ / name), 0)->insertPlainText("// changed\n");
    }
    makeDirty();

    using orvane::test::answerMessageBox;
    {
        // Leaving asks in a fixed order: timeline, visual script, scene, code. The code files
        // share one question that lists them all. The answers are made together because close()
        // runs through every question before it returns.
        auto first = answerMessageBox("Unsaved timeline", QMessageBox::Discard, "Save changes to 'Intro.otimeline'?");
        auto second =
            answerMessageBox("Unsaved visual script", QMessageBox::Discard, "Save changes to 'Rules.ograph'?");
        auto scene = answerMessageBox("Unsaved changes", QMessageBox::Discard);
        auto last = answerMessageBox("Unsaved Code", QMessageBox::Cancel, "Save changes to 'A.cpp', 'B.cpp'?");
        // The Cancel at the last question stops the closing, although the three before it were
        // answered with Discard.
        EXPECT_FALSE(window_->close());
        EXPECT_TRUE(last.answered());
    }
    // An earlier Discard must not take effect while a later question can still call off the
    // closing; otherwise the timeline's edit would be lost in a window that stays open.
    EXPECT_TRUE(timelinePanel.isDirty());
    EXPECT_TRUE(code.isDirty());

    auto first = answerMessageBox("Unsaved timeline", QMessageBox::Save);
    auto second = answerMessageBox("Unsaved visual script", QMessageBox::Save);
    auto scene = answerMessageBox("Unsaved changes", QMessageBox::Discard);
    auto last = answerMessageBox("Unsaved Code", QMessageBox::Save);
    // This time each question gets an answer that lets the window go, so it closes, and the files
    // on disk show that the answers with Save were carried out.
    EXPECT_TRUE(window_->close());
    EXPECT_TRUE(last.answered());
    EXPECT_FLOAT_EQ(loadTimeline(intro)->duration, 4.0f);
    EXPECT_NE(orvane::test::readFileBytes(rules).find("score"), std::string::npos);
    EXPECT_EQ(orvane::test::readFileBytes(root_ / "B.cpp"), "// changed\nint b;\n");
}

TEST_F(SceneDocumentTest, OpeningASceneLooksThroughItsCameraOrKeepsTheView)
{
    // The camera hangs below a rig so that its local and world positions differ: the rig at (0, 1,
    // 0), unrotated, and the camera's local (1, 2, 3) add up to (1, 3, 3).
    Scene withCamera("Shot");
    const Entity rig = withCamera.createEntity("Rig");
    withCamera.registry().get<TransformComponent>(rig).position = {0.0f, 1.0f, 0.0f};
    const Entity camera = withCamera.createEntity("Camera", Uuid(), rig);
    auto& transform = withCamera.registry().get<TransformComponent>(camera);
    transform.position = {1.0f, 2.0f, 3.0f};
    // Pitch comes first and yaw second, in degrees, which is how the fly camera is compared below:
    // pitch -10 and yaw 30.
    transform.rotation = {-10.0f, 30.0f, 0.0f};
    withCamera.registry().emplace<CameraComponent>(camera);
    ASSERT_TRUE(SceneSerializer::save(withCamera, root_ / "Content" / "Scenes" / "Shot.oscene").has_value());
    Scene without("Bare");
    without.createEntity("Cube");
    ASSERT_TRUE(SceneSerializer::save(without, root_ / "Content" / "Scenes" / "Bare.oscene").has_value());

    FlyCameraController& fly = window_->viewportClient().camera();
    ASSERT_TRUE(window_->openScene(text(root_ / "Content" / "Scenes" / "Shot.oscene"), false));
    EXPECT_FLOAT_EQ(fly.position().x, 1.0f);
    EXPECT_FLOAT_EQ(fly.position().y, 3.0f) << "the camera's world position, not its local one";
    EXPECT_FLOAT_EQ(fly.position().z, 3.0f);
    EXPECT_FLOAT_EQ(fly.yaw(), 30.0f);
    EXPECT_FLOAT_EQ(fly.pitch(), -10.0f);

    // A position that neither scene contains, so that finding it again after the next opening can
    // only mean that the view was kept. The yaw of 30 is still the one taken from the first
    // scene's camera.
    fly.setPosition({7.0f, 8.0f, 9.0f});
    ASSERT_TRUE(window_->openScene(text(root_ / "Content" / "Scenes" / "Bare.oscene"), false));
    EXPECT_FLOAT_EQ(fly.position().x, 7.0f);
    EXPECT_FLOAT_EQ(fly.yaw(), 30.0f);
}

TEST_F(SceneDocumentTest, SessionSelectionsNameOnlyEntitiesOfTheEditedScene)
{
    Uuid cube;
    // The id is read inside the edit, where the scene and the new entity are at hand, and kept in
    // a local for the lookups below.
    window_->context().edit("Add", [&](Scene& scene) { cube = scene.uuidOf(scene.createEntity("Cube")); });
    // A callable held by the session panel; the check makes sure that one has been set before it
    // is called.
    const auto& name = window_->findChild<collab::CollabPanel*>()->selectionName;
    ASSERT_TRUE(name);
    // Only the id of an entity in the open scene gives a name. A well-formed id that no entity
    // has, a text that is no id and an empty text give an empty string, so the panel has nothing
    // wrong to show.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QString::fromStdString(cube.toString()), QStringLiteral("Cube")},
        {QString::fromStdString(Uuid::generate().toString()), QString()},
        {QStringLiteral("0"), QString()},
        {QStringLiteral("not an id"), QString()},
        {QString(), QString()},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(name(row.text), row.expected) << row.text.toStdString();
    }
}

// Names from a scene, however long, show cut wherever the window shows them: its
// title and scene label, the session panel's names and quick open.
TEST_F(SceneDocumentTest, LongNamesFromTheSceneShowCut)
{
    const std::string huge(100'000, 'N');
    // What is shown is the first 256 characters and an ellipsis, 257 in all.
    const QString cut = QString(256, QLatin1Char('N')) + QChar(0x2026);
    Uuid id;
    window_->context().edit("Add", [&](Scene& scene) {
        scene.setName(huge);
        id = scene.uuidOf(scene.createEntity(huge));
    });
    EXPECT_TRUE(window_->windowTitle().startsWith(cut)) << window_->windowTitle().size();
    // The cut name of 257 characters, the star and the 23 characters of the project and program
    // part make 281, so 300 leaves a little room while a name shown in full would go far over it.
    EXPECT_LT(window_->windowTitle().size(), 300);
    EXPECT_EQ(window_->findChild<collab::CollabPanel*>()->selectionName(QString::fromStdString(id.toString())), cut);
    QuickOpenDialog* quickOpen = window_->showQuickOpen();
    ASSERT_NE(quickOpen, nullptr);
    const auto& items = quickOpen->items();
    EXPECT_NE(std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.label == cut; }),
              items.end());
    quickOpen->close();
    // The cut is for display alone: the scene keeps its full name, so saving does not shorten it.
    EXPECT_EQ(window_->editScene()->name(), huge);
}

TEST_F(SceneDocumentTest, MissingDefaultSceneIsSavedWhereItBelongsWithoutAsking)
{
    const auto file = std::filesystem::path(window_->scenePath().toStdString());
    std::filesystem::remove(file);
    // The fixture has already created the project, so it is loaded again from disk for a second
    // window, which then finds its default scene gone.
    auto project = Project::load(root_);
    ASSERT_TRUE(project.has_value());
    EditorWindow window(app_, std::move(*project));
    ASSERT_TRUE(window.context().isDirty());
    {
        const orvane::test::NoDialog quiet;
        // The new scene is already bound to the default path, so a plain save knows where to write
        // and needs no file dialog; it also has to restore the file that was removed.
        EXPECT_TRUE(window.saveScene());
    }
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(window.context().isDirty());
}

TEST_F(SceneDocumentTest, NewSceneFileNeverReplacesAnExistingFile)
{
    const auto file = std::filesystem::path(window_->scenePath().toStdString());
    // The size is noted before the refused call, to compare with the file afterwards.
    const auto size = std::filesystem::file_size(file);
    auto refused = orvane::test::answerMessageBox(QMessageBox::Ok);
    window_->createSceneFile(window_->scenePath());
    EXPECT_TRUE(refused.answered());
    EXPECT_EQ(std::filesystem::file_size(file), size);

    window_->createSceneFile(text(root_ / "Second.oscene"));
    // With a free path the new file is also opened, and the scene takes its name from the file
    // without the suffix.
    EXPECT_EQ(window_->scenePath(), text(root_ / "Second.oscene"));
    EXPECT_EQ(window_->editScene()->name(), "Second");
}

TEST_F(SceneDocumentTest, EveryWayOutAsksAboutTheSceneThenTheCode)
{
    std::ofstream(root_ / "Player.cpp") << "int x;\n";
    auto* code = window_->findChild<CodeEditorPanel*>();
    ASSERT_NE(code, nullptr);
    auto* edit = code->openFile(text(root_ / "Player.cpp"), 0);
    ASSERT_NE(edit, nullptr);
    edit->insertPlainText("// changed\n");
    ASSERT_TRUE(code->isDirty());
    makeDirty();
    // The two menu actions return nothing, so whether they got through is seen by counting the
    // window's signals; the window asks its questions before it sends them.
    int closeRequests = 0;
    int joinRequests = 0;
    QObject::connect(window_.get(), &EditorWindow::closeProjectRequested, [&] { ++closeRequests; });
    QObject::connect(window_.get(), &EditorWindow::joinSessionRequested, [&] { ++joinRequests; });
    QAction* closeProject = nullptr;
    QAction* joinSession = nullptr;
    for (QAction* candidate : window_->findChildren<QAction*>()) {
        if (candidate->text() == "Close Project") {
            closeProject = candidate;
        }
        if (candidate->text() == "Join Session…") {
            joinSession = candidate;
        }
    }
    ASSERT_NE(closeProject, nullptr);
    ASSERT_NE(joinSession, nullptr);

    // The four ways out, each reduced to one answer: whether the window would let go. The signal
    // counters are not reset between them, which works as none may rise until the very end.
    const std::function<bool()> paths[] = {
        [&] { return window_->close(); },
        [&] {
            closeProject->trigger();
            return closeRequests > 0;
        },
        [&] { return window_->prepareToClose(); },
        [&] {
            joinSession->trigger();
            return joinRequests > 0;
        },
    };
    for (const auto& leave : paths) {
        // The scene's question comes first and gets Discard, then the code's question gets Cancel.
        // The whole attempt must fail and the scene must still be dirty, so that the next path
        // starts from the same state.
        auto scene = orvane::test::answerMessageBox(QMessageBox::Discard);
        auto codeQuestion = orvane::test::answerMessageBox(QMessageBox::Cancel);
        EXPECT_FALSE(leave());
        EXPECT_TRUE(scene.answered());
        EXPECT_TRUE(codeQuestion.answered());
        EXPECT_TRUE(window_->context().isDirty());
        EXPECT_TRUE(code->isDirty());
    }
    auto scene = orvane::test::answerMessageBox(QMessageBox::Discard);
    auto codeQuestion = orvane::test::answerMessageBox(QMessageBox::Discard);
    closeProject->trigger();
    // Exactly 1 shows two things: the last attempt got through, and none of the four refused ones
    // had sent the signal.
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(joinRequests, 0);
}

} // namespace
} // namespace orvane::editor

namespace orvane::editor {
namespace {

// The window's code dock in the main area; the main area itself is tested on its own.
class MainAreaTest : public orvane::test::WindowTest {
protected:
    // Only puts the project on disk. No window is opened yet, so a test can write settings first
    // or open several windows in turn.
    MainAreaTest()
    {
        auto project = Project::create(dir_.path() / "Demo", "Demo", ProjectTemplate::Empty);
        EXPECT_TRUE(project.has_value());
        root_ = project->rootDir();
    }

    // Loads the project from disk on each call, so a second window starts the way a restarted
    // editor would, with nothing but the stored settings to go by.
    std::unique_ptr<EditorWindow> open()
    {
        auto project = Project::load(root_);
        EXPECT_TRUE(project.has_value());
        return std::make_unique<EditorWindow>(app_, std::move(*project));
    }

    orvane::test::SettingsSandbox settings_;
    orvane::test::TempDir dir_;
    app::AppContext app_{app::AppOptions{}};
    std::filesystem::path root_;
};

TEST_F(MainAreaTest, OlderSettingsPutTheCodeInTheMainAreaUntilTheListIsStored)
{
    // Written before the window is opened, since the check right after open() expects the window
    // to have read it already.
    QSettings().setValue("editor/codeInMainArea", true);
    {
        auto window = open();
        EXPECT_TRUE(window->codeInMainArea());
        // The window goes out of scope right after this, so the second one can learn of the choice
        // from the settings alone.
        window->setCodeInMainArea(false);
    }
    auto window = open();
    // The older setting said true, so a window that still went by it would put the code back in
    // the main area; what the first window stored has to win.
    EXPECT_FALSE(window->codeInMainArea());
}

TEST_F(MainAreaTest, TheCodePageFillsTheMainArea)
{
    const std::filesystem::path script = root_ / "Scripts" / "page.lua";
    std::filesystem::create_directories(script.parent_path());
    std::ofstream(script) << "print(1)\n";
    auto window = open();
    // A fixed size and a shown window give the layout real measures, which the height check at the
    // end needs.
    window->resize(1200, 900);
    window->show();
    window->openCode(QString::fromStdString(script.string()), 1);
    auto* panel = window->findChild<CodeEditorPanel*>();
    ASSERT_NE(panel, nullptr);
    // The panel's own button moves the code from its dock into the main area, so the move is
    // tested the way a user makes it.
    panel->findChild<QPushButton*>(QStringLiteral("placement"))->click();
    // Handles the events posted by the move, so that the page is laid out before its heights are
    // compared.
    QCoreApplication::processEvents();

    ASSERT_TRUE(window->codeInMainArea());
    // The current tab has to be the code panel itself, not a page wrapped around it; its height is
    // then the height to be filled.
    const auto* page = window->findChild<QTabWidget*>(QStringLiteral("mainTabs"))->currentWidget();
    ASSERT_EQ(page, panel);
    const auto* editor = panel->findChild<CodeEdit*>();
    ASSERT_NE(editor, nullptr);
    // The editor must take more than six tenths of the page: on a page 800 pixels high that is
    // more than 480. An editor left at a small height in a large page would fail here.
    EXPECT_GT(editor->height(), page->height() * 6 / 10) << editor->height() << " of " << page->height();
}

} // namespace
} // namespace orvane::editor
