// The code dock: one tab per file however it is named, closing and saving tabs, the
// guard that keeps Build Scripts from building around a failed save, and the status
// and list a build's output turns into.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <orvane/panels/CodeEditorPanel.h>
#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Fifo.h>
#include <orvane/test/Files.h>
#include <orvane/test/ShownText.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "code/CodeEdit.h"
#include "panels/code/CodeTestFiles.h"

namespace orvane::editor {
namespace {

using codetest::qpath;

// Runs a real, shown editor panel against a temporary project folder, with a fresh pair for each
// test. Tests write source files to disk, open them in the panel and act as a user would, by
// typing, pressing buttons and emitting the tab and list signals. They then compare the tab
// labels, the status line, the diagnostics list and the bytes on disk. Message boxes and file
// dialogs hold up the call that raises them, so their answers are set up before the triggering
// click and must stay in scope until it returns.
class CodeEditorPanelTest : public orvane::test::WindowTest {
protected:
    CodeEditorPanelTest()
    {
        // The panel must be shown because several tests check isVisible() on its children, which
        // is false while a parent window is hidden.
        panel_.resize(800, 600);
        panel_.show();
    }
    // Writes the bytes under the given name and returns the path in the form openFile takes.
    // Calling it again with the same name resets the contents, which the table-driven tests rely
    // on at the start of each case.
    QString file(const char* name, const std::string& bytes = "int a;\n")
    {
        test::writeFileBytes(folder_ / name, bytes);
        return qpath(folder_ / name);
    }
    // Children are looked up by object name, and the result is dereferenced unchecked. Renaming a
    // widget in the panel therefore crashes these tests instead of failing an expectation.
    QString status() const { return panel_.findChild<QLabel*>(QStringLiteral("status"))->text(); }
    QTabWidget& tabs() const { return *panel_.findChild<QTabWidget*>(QStringLiteral("tabs")); }
    QListWidget& list() const { return *panel_.findChild<QListWidget*>(QStringLiteral("diagnostics")); }
    // QPushButton::click() does nothing on a disabled button, so a button left disabled shows up
    // as a missing effect in the checks that follow.
    void click(const char* button) { panel_.findChild<QPushButton*>(QString::fromLatin1(button))->click(); }

    // Declared before panel_, whose initializer reads its path. Destruction runs in reverse, so
    // the panel is gone before the folder.
    test::TempDir folder_;
    CodeEditorPanel panel_{qpath(folder_.path())};
};

TEST_F(CodeEditorPanelTest, OneTabPerFileWhateverPathNamesIt)
{
    const QString a = file("a.cpp", "one\ntwo\nthree\n");
    file("b.cpp");
    std::filesystem::create_symlink(folder_ / "a.cpp", folder_ / "link.cpp");
    std::filesystem::create_directory(folder_ / "sub");

    CodeEdit* first = panel_.openFile(a, 0);
    ASSERT_NE(first, nullptr);
    panel_.openFile(qpath(folder_ / "b.cpp"), 0);
    // The working directory belongs to the whole process, so it is put back straight after the one
    // call that needs a relative path.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(qpath(folder_ / "sub")));
    CodeEdit* relative = panel_.openFile(QStringLiteral("../a.cpp"), 0);
    QDir::setCurrent(previous);
    EXPECT_EQ(relative, first);
    EXPECT_EQ(tabs().currentWidget(), first);
    // A symlink resolves to the tab that is already open, and the line number still applies to it.
    EXPECT_EQ(panel_.openFile(qpath(folder_ / "link.cpp"), 3), first);
    EXPECT_EQ(panel_.openFile(qpath(folder_ / "sub/../a.cpp"), 0), first);
    EXPECT_EQ(panel_.openFileCount(), 2);
    EXPECT_EQ(first->textCursor().blockNumber(), 2);
    EXPECT_EQ(tabs().tabText(tabs().indexOf(first)), QStringLiteral("a.cpp"));
    // The tooltip keeps the file's own path even though it was reopened through a link and through
    // "sub/..".
    EXPECT_EQ(test::shownCharacters(tabs().tabToolTip(tabs().indexOf(first))), a);

    // Typing marks the tab; saving clears the mark and says so.
    QTest::keyClicks(first, QStringLiteral("x"));
    EXPECT_EQ(tabs().tabText(tabs().indexOf(first)), QStringLiteral("a.cpp *"));
    EXPECT_TRUE(panel_.isDirty());
    click("save");
    EXPECT_EQ(tabs().tabText(tabs().indexOf(first)), QStringLiteral("a.cpp"));
    EXPECT_EQ(status(), QStringLiteral("Saved a.cpp"));
    EXPECT_FALSE(panel_.isDirty());
}

// The panel speaks of what is shown: how to open a script only while none is open, and
// a save only until the file is edited again, another tab is shown or the last closes.
TEST_F(CodeEditorPanelTest, TheStatusLineFollowsTheOpenScript)
{
    // The label is held by pointer because the test looks at it again after tabs have opened and
    // closed.
    const auto* hint = panel_.findChild<QLabel*>(QStringLiteral("hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(),
              QStringLiteral("Open a script from the Content Browser (Scripts folder) or Scripts > New Behaviour."));
    EXPECT_TRUE(hint->isVisible());
    CodeEdit* player = panel_.openFile(file("Player.lua"), 0);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(status(), QString());

    QTest::keyClicks(player, QStringLiteral("x"));
    click("save");
    EXPECT_EQ(status(), QStringLiteral("Saved Player.lua"));
    QTest::keyClicks(player, QStringLiteral("y"));
    EXPECT_EQ(tabs().tabText(tabs().indexOf(player)), QStringLiteral("Player.lua *"));
    EXPECT_EQ(status(), QString());

    click("save");
    EXPECT_EQ(status(), QStringLiteral("Saved Player.lua"));
    CodeEdit* enemy = panel_.openFile(file("Enemy.lua"), 0);
    EXPECT_EQ(status(), QString());
    tabs().setCurrentWidget(player);
    // Coming back to the saved tab does not bring its old message back.
    EXPECT_EQ(status(), QString());
    // Edits and saves once more so that a message is showing when the tabs close; otherwise the
    // final empty status would prove nothing.
    QTest::keyClicks(player, QStringLiteral("z"));
    click("save");
    EXPECT_EQ(status(), QStringLiteral("Saved Player.lua"));

    // Neither tab has unsaved edits here, so closing asks no question. The index is looked up on
    // each pass because closing a tab shifts the ones after it.
    for (CodeEdit* editor : {enemy, player}) {
        emit tabs().tabCloseRequested(tabs().indexOf(editor));
    }
    EXPECT_EQ(panel_.openFileCount(), 0);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(status(), QString());
}

// What the text widget cannot show as a script opens no tab but a warning that says
// why, at once: binary bytes, a size or a line it would take seconds to lay out, a FIFO
// that would block the read, a link to a device outside the project.
TEST_F(CodeEditorPanelTest, FilesThatAreNotEditableTextOpenAsAMessageAtOnce)
{
    const std::filesystem::path fifo = folder_ / "pipe.lua";
    ASSERT_TRUE(test::makeFifo(fifo));
    std::filesystem::create_symlink("/dev/zero", folder_ / "zero.lua");
    std::string big;
    // Appends 41-byte lines until the text passes 5 MiB (5,242,880 bytes), ending at 5,242,916. It
    // is plain text with short lines, so size is the one ground for refusing it.
    while (big.size() <= (std::size_t{5} << 20)) {
        big += "local value = value + 1 -- a long script\n";
    }
    struct Case {
        QString path;
        QString says;
    };
    // Each file is meant to hit a particular refusal. The 10 MiB of NUL bytes must be reported as
    // too large, not as binary, so size takes precedence over content. The "nul.lua" string passes
    // its length of 10 because a plain C string would end at the embedded NUL. In "latin1.cpp" the
    // byte 0xE9 followed by a newline is not valid UTF-8. The minified file is far below the size
    // limit but holds one line of 300,012 characters.
    const Case cases[] = {
        {file("zeros.lua", std::string(std::size_t{10} << 20, '\0')), QStringLiteral("is too large")},
        {file("nul.lua", std::string("local a\0b\n", 10)), QStringLiteral("is not a text file")},
        {file("latin1.cpp", "// caf\xe9\n"), QStringLiteral("is not a text file")},
        {file("big.lua", big), QStringLiteral("is too large")},
        {file("minified.lua", "local t = {" + std::string(300'000, '1') + "}\n"),
         QStringLiteral("has a line too long")},
        {qpath(fifo), QStringLiteral("cannot be opened")},
        {qpath(folder_ / "zero.lua"), QStringLiteral("leads outside the project")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        test::SeenBox warning;
        // Set up before openFile, which does not return until its warning box is dismissed. The
        // box's title and text end up in warning.
        auto answer = test::answerMessageBox(QMessageBox::Ok, warning);
        // Opening a FIFO for reading normally blocks until a writer appears. The watchdog bounds
        // that wait at one second, and freed() staying false shows that openFile never got stuck.
        const test::FifoWatchdog watchdog(fifo, std::chrono::seconds(1));
        EXPECT_EQ(panel_.openFile(c.path, 0), nullptr);
        EXPECT_FALSE(watchdog.freed());
        EXPECT_EQ(panel_.openFileCount(), 0);
        // Stops the test here if no box appeared, since the checks below read what the box said.
        ASSERT_TRUE(answer.answered());
        EXPECT_EQ(warning.title, QStringLiteral("Open"));
        EXPECT_TRUE(warning.text.contains(c.says)) << warning.text.toStdString();
        EXPECT_TRUE(warning.text.contains(QFileInfo(c.path).fileName()));
    }
}

// Each case starts with no tabs, edits a.cpp, asks to close it and answers the question. The table
// gives whether the tab should close and which bytes the file should hold afterwards.
TEST_F(CodeEditorPanelTest, ClosingAModifiedTabAsksAndKeepsItUnlessSavedOrDiscarded)
{
    // What stops the save: nothing, an unwritable folder or the user's read-only mark.
    enum class Blocked { No, Folder, ReadOnlyFile };
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        Blocked blocked;
        bool closed;
        std::string bytes;
    };
    const Case cases[] = {
        {"cancel", QMessageBox::Cancel, Blocked::No, false, "int a;\n"},
        {"save fails", QMessageBox::Save, Blocked::Folder, false, "int a;\n"},
        {"save of a read-only file", QMessageBox::Save, Blocked::ReadOnlyFile, false, "int a;\n"},
        {"save", QMessageBox::Save, Blocked::No, true, "// changed: int a;\n"},
        {"discard", QMessageBox::Discard, Blocked::No, true, "int a;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file("a.cpp");
        // Marked after file() has written it, which needs write access, and before the panel opens
        // it.
        if (c.blocked == Blocked::ReadOnlyFile) {
            std::filesystem::permissions(folder_ / "a.cpp", std::filesystem::perms::owner_read);
        }
        CodeEdit* editor = panel_.openFile(path, 0);
        // Typing at the start turns "int a;" into "// changed: int a;", so the bytes on disk show
        // whether the edit was written.
        editor->moveCursor(QTextCursor::Start);
        QTest::keyClicks(editor, QStringLiteral("// changed: "));
        test::SeenBox warning;
        {
            auto question = test::answerMessageBox(QStringLiteral("Close"), c.answer, "Save changes to a.cpp?");
            // Filled in just for the cases that block the save, where a second box follows the
            // question. The unwritable folder is declared last, so it is lifted first when the
            // scope ends.
            std::optional<test::DialogAnswer> failure;
            std::optional<codetest::UnwritableFolder> readOnly;
            if (c.blocked != Blocked::No) {
                failure.emplace(test::answerMessageBox(QMessageBox::Ok, warning));
            }
            if (c.blocked == Blocked::Folder) {
                readOnly.emplace(folder_.path());
            }
            emit tabs().tabCloseRequested(tabs().indexOf(editor));
            EXPECT_TRUE(question.answered());
        }
        // Both blocked cases expect the tab to stay, so editor is still alive here. After a
        // successful close it must not be touched.
        if (c.blocked != Blocked::No) {
            EXPECT_EQ(warning.title, QStringLiteral("Save"));
            EXPECT_TRUE(warning.text.startsWith(QStringLiteral("Could not save a.cpp.\n")));
            EXPECT_TRUE(editor->document()->isModified());
        }
        // This case pins the whole message: a first line naming the file, then the reason with its
        // full path.
        if (c.blocked == Blocked::ReadOnlyFile) {
            EXPECT_EQ(warning.text, "Could not save a.cpp.\n'" + path + "' is read-only");
        }
        EXPECT_EQ(panel_.openFileCount(), c.closed ? 0 : 1);
        EXPECT_EQ(test::readFileBytes(folder_ / "a.cpp"), c.bytes);
        // Gives back write access so that file() can rewrite a.cpp in the next case.
        std::filesystem::permissions(folder_ / "a.cpp",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        // Tabs that were kept are closed here. Otherwise the next openFile would return the same
        // tab, still holding the previous case's text.
        if (!c.closed) {
            editor->document()->setModified(false);
            emit tabs().tabCloseRequested(tabs().indexOf(editor)); // unmodified: no question
            EXPECT_EQ(panel_.openFileCount(), 0);
        }
    }
}

// A file renamed (in the content browser, by version control) while its tab holds
// edits is not written back under its old name without a word: Save asks, Cancel
// keeps the edits unsaved, Save As writes them where the user says and the tab
// follows that file, Save Here writes the old name again.
TEST_F(CodeEditorPanelTest, SavingAFileRenamedWhileOpenAsksWhereToSave)
{
    struct Case {
        const char* answer;
        const char* typed; // the name given to Save As
        const char* written; // the file holding the edits afterwards; empty: none
    };
    const Case cases[] = {
        {"Cancel", "", ""},
        {"Save As…", "Renamed.cpp", "Renamed.cpp"},
        {"Save Here", "", "a.cpp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        CodeEdit* editor = panel_.openFile(file("a.cpp"), 0);
        editor->moveCursor(QTextCursor::Start);
        QTest::keyClicks(editor, QStringLiteral("// changed: "));
        // Renamed after the edit, so the tab holds unsaved text for a path that no longer exists.
        std::filesystem::rename(folder_ / "a.cpp", folder_ / "Renamed.cpp");
        {
            // The label "Save As…" contains a non-ASCII character, hence fromUtf8 where other
            // names use fromLatin1.
            auto question = test::answerMessageBox(QString::fromUtf8(c.answer));
            std::optional<test::DialogAnswer> name;
            std::optional<test::DialogAnswer> replace;
            // Save As leads to two more dialogs, the file chooser and its overwrite question; the
            // other answers lead to none.
            if (*c.typed != '\0') {
                name.emplace(test::answerFileDialog(qpath(folder_ / c.typed)));
                // The dialog asks before replacing the renamed file.
                replace.emplace(test::answerMessageBox(QMessageBox::Yes));
            }
            click("save");
            EXPECT_TRUE(question.answered());
        }
        const bool saved = *c.written != '\0';
        if (std::string_view(c.written) == "a.cpp") {
            EXPECT_EQ(test::readFileBytes(folder_ / "a.cpp"), "// changed: int a;\n");
        } else {
            // symlink_status does not follow links, so even a dangling link left under the old
            // name would count as existing.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder_ / "a.cpp")));
        }
        // Apart from Save As, the renamed file must keep its original bytes. Save Here therefore
        // ends with two files: the edits in a.cpp and the old text in Renamed.cpp.
        EXPECT_EQ(test::readFileBytes(folder_ / "Renamed.cpp"),
                  std::string_view(c.written) == "Renamed.cpp" ? "// changed: int a;\n" : "int a;\n");
        EXPECT_EQ(editor->document()->isModified(), !saved);
        EXPECT_EQ(panel_.isDirty(), !saved);
        const QString shown = saved ? QString::fromLatin1(c.written) : QStringLiteral("a.cpp *");
        EXPECT_EQ(tabs().tabText(tabs().indexOf(editor)), shown);
        if (saved) {
            EXPECT_EQ(test::shownCharacters(tabs().tabToolTip(tabs().indexOf(editor))), qpath(folder_ / c.written));
            EXPECT_EQ(panel_.file(), qpath(folder_ / c.written));
        }
        // Clearing the flag lets the tab close without a question, so the next case opens a.cpp
        // afresh.
        editor->document()->setModified(false);
        emit tabs().tabCloseRequested(tabs().indexOf(editor));
        // Removing a path that does not exist just returns false, so both calls work whichever
        // files the case left behind.
        std::filesystem::remove(folder_ / "a.cpp");
        std::filesystem::remove(folder_ / "Renamed.cpp");
    }
}

// The same click is made twice, first with the folder unwritable and then with it writable again,
// so the saves alone decide whether a build is requested.
TEST_F(CodeEditorPanelTest, BuildScriptsBuildsOnlyWhenEveryTabWasSaved)
{
    QSignalSpy builds(&panel_, &CodeEditorPanel::buildRequested);
    CodeEdit* a = panel_.openFile(file("a.cpp"), 0);
    CodeEdit* b = panel_.openFile(file("b.cpp"), 0);
    for (CodeEdit* editor : {a, b}) {
        // The file ends in a newline, so End is an empty second line and the typed text lands
        // there, after "int a;\n".
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, QStringLiteral(" // edited a long way past the old end"));
    }
    {
        // The message names both files, so the panel has to go on to the second tab after the
        // first one fails.
        auto refusal = test::answerMessageBox(QStringLiteral("Build Scripts"), QMessageBox::Ok,
                                              "Could not save a.cpp, b.cpp, so the scripts were not built.");
        const codetest::UnwritableFolder readOnly(folder_.path());
        click("build");
        EXPECT_TRUE(refusal.answered());
        EXPECT_FALSE(panel_.save());
    }
    EXPECT_EQ(builds.count(), 0);
    EXPECT_TRUE(panel_.isDirty());
    // A failed save must leave the old contents whole, neither truncated nor partly overwritten.
    EXPECT_EQ(test::readFileBytes(folder_ / "a.cpp"), "int a;\n");

    click("build");
    EXPECT_EQ(builds.count(), 1);
    EXPECT_FALSE(panel_.isDirty());
    EXPECT_EQ(test::readFileBytes(folder_ / "b.cpp"), "int a;\n // edited a long way past the old end");
    // Both files were written, as isDirty() shows, but the status names b.cpp, the tab opened last
    // and still in front.
    EXPECT_EQ(status(), QStringLiteral("Saved b.cpp"));
}

TEST_F(CodeEditorPanelTest, BuildOutputBecomesAStatusAndAListOfDiagnostics)
{
    const QString player = file("Player.cpp", "one\ntwo\nthree\n");
    // Once trimmed, this log has 616 characters: 200 x, a newline, 15 of linker text and 400 y.
    // Its last 300 are therefore all y.
    const std::string junk = "\n" + std::string(200, 'x') + "\nlinker said no " + std::string(400, 'y') + "\n\n";
    struct Case {
        const char* name;
        bool ok;
        QString log;
        const char* status;
        QStringList entries;
    };
    // Warnings are listed but left out of the error count, so the first case has two entries and
    // "1 error(s)". An entry is the file name, the line, two spaces and the message; columns and
    // codes such as C4101 are dropped, as is the quoted source line. A failure with nothing
    // recognisable lists the end of the log, while a success without diagnostics lists nothing.
    // The last case mixes three location styles: line and column, line in parentheses, and line
    // alone.
    const Case cases[] = {
        {"failed with errors",
         false,
         player + ":3:5: error: 'foo' was not declared\n" + "/nowhere/b.cpp:9: warning: unused\n" + "    3 | foo();\n",
         "Build failed: 1 error(s)",
         {"Player.cpp:3  'foo' was not declared", "b.cpp:9  unused"}},
        {"failed without a diagnostic",
         false,
         QString::fromStdString(junk),
         "Build failed - see the Console",
         {QString::fromStdString(junk).trimmed().right(300)}},
        {"built", true, "[2/2] Linking CXX shared module game.so\n", "Scripts built and loaded", {}},
        {"built with warnings",
         true,
         "a.cpp:1:1: warning: one\n"
         "a.cpp(2) : warning C4101: two\n"
         "a.cpp:3: warning: three\n",
         "Scripts built (3 warning(s))",
         {"a.cpp:1  one", "a.cpp:2  two", "a.cpp:3  three"}},
    };
    panel_.setBuilding();
    EXPECT_EQ(status(), QStringLiteral("Building scripts\u2026"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each result has to replace the previous list; "built" follows a case with one entry and
        // expects none.
        panel_.setBuildResult(c.ok, c.log);
        EXPECT_EQ(status(), QString::fromUtf8(c.status));
        QStringList entries;
        for (int row = 0; row < list().count(); ++row) {
            entries << list().item(row)->text();
        }
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(panel_.diagnosticCount(), c.entries.size());
    }
    // Checks the expected value itself: right(300) would quietly return less if the sample log
    // were ever shortened.
    EXPECT_EQ(QString::fromStdString(junk).trimmed().right(300).size(), 300);

    // Only an entry whose file exists leads anywhere; it opens the file at its line.
    panel_.setBuildResult(false, player + "(3,7) : error C2065: 'foo': undeclared identifier\n"
                                          "/nowhere/b.cpp:9: error: gone\n");
    // The checks below dereference items 0 and 1, so both must exist.
    ASSERT_EQ(list().count(), 2);
    // An entry carries its file path in UserRole and its line in the role after it. The path is
    // empty when the file was not found.
    EXPECT_EQ(list().item(0)->data(Qt::UserRole).toString(), player);
    EXPECT_EQ(list().item(0)->data(Qt::UserRole + 1).toInt(), 3);
    EXPECT_TRUE(list().item(1)->data(Qt::UserRole).toString().isEmpty());
    // Activating the entry without a file comes first, while no tab is open, so any tab it opened
    // would show in the count.
    emit list().itemActivated(list().item(1));
    EXPECT_EQ(panel_.openFileCount(), 0);
    emit list().itemActivated(list().item(0));
    ASSERT_EQ(panel_.openFileCount(), 1);
    auto* editor = qobject_cast<CodeEdit*>(tabs().currentWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->textCursor().blockNumber(), 2);
    // The log gave column 7, but the cursor goes to the start of the line.
    EXPECT_EQ(editor->textCursor().positionInBlock(), 0);
}

// In the short bottom dock the editors keep the height: an empty diagnostics list
// is hidden, and a filled one takes the rows it holds, up to a fifth of the height.
TEST_F(CodeEditorPanelTest, TheDiagnosticsListTakesOnlyTheHeightItsEntriesNeed)
{
    panel_.resize(800, 200);
    ASSERT_NE(panel_.openFile(file("a.cpp"), 0), nullptr);
    // Lets pending layout work finish, so the heights measured next are settled ones.
    QCoreApplication::processEvents();
    const auto* splitter = panel_.findChild<QSplitter*>();
    ASSERT_NE(splitter, nullptr);
    EXPECT_TRUE(list().isHidden());
    // Baseline with the list hidden: the tabs then fill the splitter, with no room lost to a
    // handle.
    const int whole = tabs().height();
    EXPECT_EQ(whole, splitter->height());

    // Twenty rows need far more than a fifth of this 200-pixel panel, so this log puts the cap to
    // the test.
    QString twenty;
    for (int line = 1; line <= 20; ++line) {
        twenty += QStringLiteral("a.cpp:%1:1: warning: unused\n").arg(line);
    }
    struct Case {
        const char* name;
        bool ok;
        QString log;
        int rows; // rows the list holds; 0: hidden
    };
    const Case cases[] = {
        {"one error", false, QStringLiteral("a.cpp:3:1: error: nope\n"), 1},
        {"twenty warnings", true, twenty, 20},
        {"a clean build", true, QStringLiteral("[2/2] Linking\n"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel_.setBuildResult(c.ok, c.log);
        QCoreApplication::processEvents();
        ASSERT_EQ(list().count(), c.rows);
        // Runs last, after the list has been filled, so it also shows that the tabs get their full
        // height back.
        if (c.rows == 0) {
            EXPECT_TRUE(list().isHidden());
            EXPECT_EQ(tabs().height(), whole);
            continue;
        }
        ASSERT_TRUE(list().isVisible());
        // Row height depends on the font and style, so the limits are worked out from it and not
        // written as fixed pixels.
        const int row = list().sizeHintForRow(0);
        const int needed = row * c.rows + 2 * list().frameWidth();
        EXPECT_GE(list().height(), row);
        // One framed row is allowed even if it exceeds a fifth; beyond that the limit is the
        // smaller of the need and a fifth, plus a pixel for rounding. With whole 150, rows of 16
        // and a frame of 1, one entry may take max(18, min(18, 31)) = 18 and twenty may take
        // max(18, min(322, 31)) = 31.
        EXPECT_LE(list().height(), std::max(row + 2 * list().frameWidth(), std::min(needed, whole / 5 + 1)));
        EXPECT_EQ(tabs().height() + list().height() + splitter->handleWidth(), whole);
    }

    // A result that lands before the panel was ever shown (a dock tab behind another,
    // where a project's first build reports) is fitted once the panel shows.
    CodeEditorPanel behind(qpath(folder_.path()));
    // The result arrives before resize() and show(), when the panel has no final height to share
    // out yet.
    behind.setBuildResult(false, QStringLiteral("a.cpp:3:1: error: nope\n"));
    behind.resize(800, 400);
    behind.show();
    auto& behindList = *behind.findChild<QListWidget*>(QStringLiteral("diagnostics"));
    const int oneRow = behindList.sizeHintForRow(0) + 2 * behindList.frameWidth();
    // The list is fitted while events are processed, so this polls for up to ten seconds instead
    // of measuring once. The height must match exactly, since one row fits well within a fifth of
    // 400.
    EXPECT_TRUE(QTest::qWaitFor([&] { return behindList.isVisible() && behindList.height() == oneRow; }, 10'000))
        << behindList.height() << " instead of " << oneRow;
}

// Clicking has to announce the wish to move through placementToggled. The test then calls
// setInMainArea itself, as the signal's receiver would, and that call is what must switch the
// label and tooltip.
TEST_F(CodeEditorPanelTest, PlacementButtonNamesWhereItMovesThePanel)
{
    QSignalSpy toggles(&panel_, &CodeEditorPanel::placementToggled);
    auto* button = panel_.findChild<QPushButton*>(QStringLiteral("placement"));
    EXPECT_EQ(button->text(), QStringLiteral("Open in Main Area"));
    button->click();
    EXPECT_EQ(toggles.count(), 1);
    panel_.setInMainArea(true);
    EXPECT_EQ(button->text(), QStringLiteral("Back to Dock"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Move the code editor back to its panel"));
}

} // namespace
} // namespace orvane::editor
