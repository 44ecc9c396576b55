// The script editor driven as a user drives it, offscreen: the gutter, completion as
// typed, choosing a candidate, indentation keys, the Save keys, and what loading and
// saving do with files that must not change: bytes the user did not edit, changes
// made elsewhere, links out of the project.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <orvane/test/DialogAnswer.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "code/CodeEdit.h"
#include "code/CppHighlighter.h"
#include "code/ScriptFileText.h"
#include "panels/code/CodeTestFiles.h"

namespace orvane::editor {
namespace {

using codetest::qpath;

class CodeEditTest : public orvane::test::WindowTest {
protected:
    std::unique_ptr<CodeEdit> open(const char* name, const std::string& bytes)
    {
        test::writeFileBytes(folder_ / name, bytes);
        return show(std::make_unique<CodeEdit>(qpath(folder_ / name), qpath(folder_.path())));
    }
    static std::unique_ptr<CodeEdit> show(std::unique_ptr<CodeEdit> editor)
    {
        editor->resize(640, 360);
        editor->show();
        editor->moveCursor(QTextCursor::End);
        return editor;
    }
    // The names the popup lists, in its order; empty while it is hidden.
    static QStringList offered(const CodeEdit& editor)
    {
        QStringList names;
        if (!editor.completer()->popup()->isVisible()) {
            return names;
        }
        const QAbstractItemModel* model = editor.completer()->completionModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            names << model->index(row, 0).data(CodeEdit::kCompletionNameRole).toString();
        }
        return names;
    }

    test::TempDir folder_;
};

TEST_F(CodeEditTest, GutterKeepsThreeDigitsUpTo999Lines)
{
    auto editor = open("a.cpp", "int a;\n");
    const int three = editor->lineNumberAreaWidth();
    editor->setPlainText(QString(998, QLatin1Char('\n')));
    ASSERT_EQ(editor->blockCount(), 999);
    EXPECT_EQ(editor->lineNumberAreaWidth(), three);
    editor->appendPlainText({});
    ASSERT_EQ(editor->blockCount(), 1000);
    EXPECT_EQ(editor->lineNumberAreaWidth(), three + editor->fontMetrics().horizontalAdvance(QLatin1Char('9')));
}

TEST_F(CodeEditTest, OffersCompletionsAsTyped)
{
    struct Case {
        const char* typed;
        QStringList names; // empty: the popup stays hidden
        int count = -1;    // when the names are not listed
    };
    const Case cases[] = {
        {"fi", {}},
        {"fin", {"find", "final", "finish", "findAll", "findPath"}},
        {"Key::", {}, 48},
        {"v.", {}, 8},
        {"obj).", {}, 8},
        {"a[0].", {}, 8},
        {"// fin", {}},
        {"x = \"fin", {}},
        {"x = \"a\" + fin", {"find", "final", "finish", "findAll", "findPath"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto editor = open("words.cpp", "void finish();\n");
        QTest::keyClicks(editor.get(), QString::fromUtf8(c.typed));
        if (c.count >= 0) {
            EXPECT_EQ(offered(*editor).size(), c.count);
        } else {
            EXPECT_EQ(offered(*editor), c.names);
        }
    }
}

TEST_F(CodeEditTest, TheTypedWordAloneShowsOnlyWhenAskedFor)
{
    auto editor = open("a.cpp", "");
    QTest::keyClicks(editor.get(), QStringLiteral("v.lengt"));
    EXPECT_EQ(offered(*editor), QStringList{"length"});
    QTest::keyClicks(editor.get(), QStringLiteral("h"));
    EXPECT_TRUE(offered(*editor).isEmpty());
    QTest::keyClick(editor.get(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(offered(*editor), QStringList{"length"});
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("v.length"));
}

TEST_F(CodeEditTest, ChoosingACandidateWritesItOverThePrefix)
{
    struct Case {
        const char* typed;
        const char* chosen;
        const char* text;
        int cursor;
    };
    const Case cases[] = {
        {"x = fin", "find", "x = find()", 9},
        {"x = enti", "entity", "x = entity()", 12},
        {"void sta", "start", "void start", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        auto editor = open("a.cpp", "");
        QTest::keyClicks(editor.get(), QString::fromUtf8(c.typed));
        const int row = static_cast<int>(offered(*editor).indexOf(QString::fromUtf8(c.chosen)));
        ASSERT_GE(row, 0);
        QAbstractItemView* popup = editor->completer()->popup();
        popup->setCurrentIndex(editor->completer()->completionModel()->index(row, 0));
        QTest::keyClick(popup, Qt::Key_Return);
        EXPECT_EQ(editor->toPlainText(), QString::fromUtf8(c.text));
        EXPECT_EQ(editor->textCursor().position(), c.cursor);
        EXPECT_FALSE(popup->isVisible());
    }
}

TEST_F(CodeEditTest, KeepsIndentationByFourSpaces)
{
    auto editor = open("a.cpp", "    if (ready) {");
    QTest::keyClick(editor.get(), Qt::Key_Return);
    EXPECT_EQ(editor->document()->findBlockByNumber(1).text(), QStringLiteral("        "));
    QTest::keyClicks(editor.get(), QStringLiteral("}"));
    EXPECT_EQ(editor->document()->findBlockByNumber(1).text(), QStringLiteral("    }"));
    QTest::keyClick(editor.get(), Qt::Key_Return);
    EXPECT_EQ(editor->document()->findBlockByNumber(2).text(), QStringLiteral("    "));
    // Shift+Return makes a line of the file too, not a soft break inside one.
    QTest::keyClick(editor.get(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(editor->blockCount(), 4);
    editor->setPlainText({});
    QTest::keyClick(editor.get(), Qt::Key_Tab);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("    "));
}

TEST_F(CodeEditTest, SaveKeysSaveTheFileBeforeAWindowShortcut)
{
    test::writeFileBytes(folder_ / "a.cpp", "int a;\n");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* editor = new CodeEdit(qpath(folder_ / "a.cpp"), qpath(folder_.path()), &window);
    layout->addWidget(editor);
    QAction windowSave(&window);
    windowSave.setShortcut(QKeySequence::Save);
    window.addAction(&windowSave);
    QSignalSpy windowSaves(&windowSave, &QAction::triggered);
    QSignalSpy saves(editor, &CodeEdit::saved);
    window.show();
    window.activateWindow();
    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClicks(editor, QStringLiteral("// "));
    EXPECT_TRUE(editor->document()->isModified());
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(test::readFileBytes(folder_ / "a.cpp"), "// int a;\n");
    EXPECT_FALSE(editor->document()->isModified());
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(windowSaves.count(), 0);
}

// The box goes away; the log keeps which file could not be saved and why.
TEST_F(CodeEditTest, AFailedSaveWarnsLogsWhyAndChangesNothing)
{
    auto editor = open("a.cpp", "int a = 1;\n");
    QSignalSpy saves(editor.get(), &CodeEdit::saved);
    QTest::keyClicks(editor.get(), QStringLiteral("int b = 2; // and a longer line"));
    test::SeenBox warning;
    const test::LogCapture log;
    {
        auto answer = test::answerMessageBox(QMessageBox::Ok, warning);
        const codetest::UnwritableFolder readOnly(folder_.path());
        QTest::keyClick(editor.get(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(warning.title, QStringLiteral("Save"));
    EXPECT_TRUE(warning.text.startsWith(QStringLiteral("Could not save a.cpp.\n")));
    const std::string reason = warning.text.section(QLatin1Char('\n'), 1).toStdString();
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(log.texts(LogLevel::Error, "Editor"),
              std::vector<std::string>{"could not save '" + (folder_ / "a.cpp").string() + "': " + reason});
    EXPECT_EQ(test::readFileBytes(folder_ / "a.cpp"), "int a = 1;\n");
    EXPECT_TRUE(editor->document()->isModified());
    EXPECT_EQ(saves.count(), 0);
}

TEST_F(CodeEditTest, FilesThatCannotBeEditedSafelyAreNeverWritten)
{
    const std::string latin1 = "// caf\xe9\nint a;\n";
    auto notUtf8 = open("latin1.cpp", latin1);
    const codetest::UnreadableFile unreadableFile(folder_ / "locked.cpp", "int locked;\n");
    auto unreadable = show(std::make_unique<CodeEdit>(qpath(folder_ / "locked.cpp"), qpath(folder_.path())));

    for (CodeEdit* editor : {notUtf8.get(), unreadable.get()}) {
        SCOPED_TRACE(editor->path().toStdString());
        EXPECT_TRUE(editor->isReadOnly());
        EXPECT_TRUE(editor->toPlainText().isEmpty());
        EXPECT_FALSE(editor->openError().isEmpty());
        QTest::keyClicks(editor, QStringLiteral("x"));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(editor->toPlainText().isEmpty());
        EXPECT_FALSE(editor->save());
        auto warning = test::answerMessageBox(QMessageBox::Ok);
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(warning.answered());
    }
    EXPECT_EQ(test::readFileBytes(folder_ / "latin1.cpp"), latin1);
    EXPECT_TRUE(unreadableFile.intact());
}

// The text widget breaks lines at LF, CRLF, a lone CR and U+2029, and U+2028 is a
// character of its line: a lone CR inside a Lua string, U+2028 inside another and a
// file's mixed line ends all come back as read; only the line the user edited (or
// added) changes.
TEST_F(CodeEditTest, SavingChangesOnlyTheLinesTheUserEdited)
{
    const std::string before = "-- header\r\n"
                               "local s = \"a\rb\"\n"
                               "local t = \"x\xe2\x80\xa8y\"\r\n"
                               "print(s)\n"
                               "print(t)\r"
                               "return 1\xe2\x80\xa9"
                               "-- caf\xc3\xa9\xc2\xa0"
                               "end";
    struct Case {
        const char* name;
        bool newLine; // Return at the end of the "print(s)" line before typing
        std::string after;
    };
    const Case cases[] = {
        {"edited.lua", false,
         "-- header\r\nlocal s = \"a\rb\"\nlocal t = \"x\xe2\x80\xa8y\"\r\nprint(s) -- x\nprint(t)\rreturn "
         "1\xe2\x80\xa9-- caf\xc3\xa9\xc2\xa0"
         "end"},
        // A new line takes the file's usual break, CRLF after a first CRLF.
        {"added.lua", true,
         "-- header\r\nlocal s = \"a\rb\"\nlocal t = \"x\xe2\x80\xa8y\"\r\nprint(s)\n -- x\r\nprint(t)\rreturn "
         "1\xe2\x80\xa9-- caf\xc3\xa9\xc2\xa0"
         "end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = open(c.name, before);
        ASSERT_EQ(editor->document()->blockCount(), 8);
        QTextCursor cursor(editor->document()->findBlockByNumber(4));
        ASSERT_EQ(cursor.block().text(), QStringLiteral("print(s)"));
        cursor.movePosition(QTextCursor::EndOfBlock);
        editor->setTextCursor(cursor);
        if (c.newLine) {
            QTest::keyClick(editor.get(), Qt::Key_Return);
        }
        QTest::keyClicks(editor.get(), QStringLiteral(" -- x"));
        ASSERT_TRUE(editor->save());
        EXPECT_EQ(test::readFileBytes(folder_ / c.name), c.after);
        ASSERT_TRUE(editor->save()) << "a second save writes the same bytes";
        EXPECT_EQ(test::readFileBytes(folder_ / c.name), c.after);
    }
    // A missing file opens empty and editable, and saving creates it.
    auto fresh = show(std::make_unique<CodeEdit>(qpath(folder_ / "New.cpp"), qpath(folder_.path())));
    EXPECT_FALSE(fresh->isReadOnly());
    QTest::keyClicks(fresh.get(), QStringLiteral("int n;"));
    ASSERT_TRUE(fresh->save());
    EXPECT_EQ(test::readFileBytes(folder_ / "New.cpp"), "int n;");
}

// Lines keep their breaks by what they hold, also where the same line comes back
// many times (Lua's "end") and when lines go or come around it.
TEST(ScriptLineBreaks, FollowTheLinesAroundEdits)
{
    using B = ScriptLineBreak;
    const ScriptLines saved = splitScriptText(QStringLiteral("if a then\nend\r\nif b then\nend\rx\r\nend\n"));
    ASSERT_EQ(saved.lines.size(), 7);
    struct Case {
        const char* what;
        QStringList lines;
        std::vector<B> breaks;
    };
    const Case cases[] = {
        {"first block removed", {"if b then", "end", "x", "end", ""}, {B::Lf, B::Cr, B::CrLf, B::Lf, B::None}},
        {"line added in the middle",
         {"if a then", "end", "y", "if b then", "end", "x", "end", ""},
         {B::Lf, B::CrLf, B::Lf, B::Lf, B::Cr, B::CrLf, B::Lf, B::None}},
        {"edited at both ends",
         {"if c then", "end", "if b then", "end", "z", "end", "-- done"},
         {B::Lf, B::CrLf, B::Lf, B::Cr, B::CrLf, B::Lf, B::None}},
        {"lines added after the last",
         {"if a then", "end", "if b then", "end", "x", "end", "", "more"},
         {B::Lf, B::CrLf, B::Lf, B::Cr, B::CrLf, B::Lf, B::Lf, B::None}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keepLineBreaks(saved, c.lines).breaks, c.breaks);
    }
}

// Someone else changed the file since it was read: saving asks, and each answer
// does what it says.
TEST_F(CodeEditTest, SavingOverAChangeMadeElsewhereAsksFirst)
{
    struct Case {
        const char* answer;
        bool result;
        std::string file;
        QString text;
    };
    const Case cases[] = {
        {"Cancel", false, "local a = 10 -- theirs\n", QStringLiteral("local a = 1\nlocal b = 2")},
        {"Reload", true, "local a = 10 -- theirs\n", QStringLiteral("local a = 10 -- theirs\n")},
        {"Overwrite", true, "local a = 1\nlocal b = 2", QStringLiteral("local a = 1\nlocal b = 2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        auto editor = open("a.lua", "local a = 1\n");
        QTest::keyClicks(editor.get(), QStringLiteral("local b = 2"));
        test::writeFileBytes(folder_ / "a.lua", "local a = 10 -- theirs\n");
        auto answer = orvane::test::answerMessageBox(QString::fromLatin1(c.answer));
        EXPECT_EQ(editor->save(), c.result);
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(test::readFileBytes(folder_ / "a.lua"), c.file);
        EXPECT_EQ(editor->toPlainText(), c.text);
        EXPECT_EQ(editor->document()->isModified(), !c.result);
    }
}

// A script reached through a link is saved where the link leads inside the project;
// through a link leading out of it, nothing is written.
TEST_F(CodeEditTest, SavesStayInsideTheProject)
{
    const std::filesystem::path project = folder_ / "Project";
    test::TempDir outside;
    std::filesystem::create_directories(project / "Scripts");
    test::writeFileBytes(project / "Scripts" / "real.lua", "local a\n");
    std::filesystem::create_symlink(project / "Scripts" / "real.lua", project / "Scripts" / "alias.lua");
    std::filesystem::create_symlink(outside.path(), project / "Shared");

    auto alias = show(std::make_unique<CodeEdit>(qpath(project / "Scripts" / "alias.lua"), qpath(project)));
    QTest::keyClicks(alias.get(), QStringLiteral("local b"));
    ASSERT_TRUE(alias->save()) << alias->saveError().toStdString();
    EXPECT_EQ(test::readFileBytes(project / "Scripts" / "real.lua"), "local a\nlocal b");
    EXPECT_TRUE(std::filesystem::is_symlink(project / "Scripts" / "alias.lua"));

    auto escaping = show(std::make_unique<CodeEdit>(qpath(project / "Shared" / "new.lua"), qpath(project)));
    QTest::keyClicks(escaping.get(), QStringLiteral("local c"));
    EXPECT_FALSE(escaping->save());
    EXPECT_TRUE(escaping->saveError().contains(QStringLiteral("leads outside the project")));
    EXPECT_FALSE(std::filesystem::exists(outside.path() / "new.lua"));
    EXPECT_TRUE(escaping->document()->isModified());
}

// A file far larger than hand-written scripts shows at once, plain, and is coloured
// a slice at a time from the event loop.
TEST_F(CodeEditTest, ALargeFileShowsAtOnceAndIsColouredInSlices)
{
    std::string text;
    for (int line = 0; line < 10000; ++line) {
        text += "int value = " + std::to_string(line) + "; // counted\n";
    }
    auto editor = open("large.cpp", text);
    auto* highlighter = editor->document()->findChild<CppHighlighter*>();
    ASSERT_NE(highlighter, nullptr);
    EXPECT_TRUE(highlighter->slicesPending());
    const auto lastColoured = [&] {
        return !editor->document()->findBlockByNumber(9999).layout()->formats().isEmpty();
    };
    EXPECT_FALSE(lastColoured());

    // Colouring ten thousand lines takes seconds under the sanitizers, and a loaded
    // machine gives the event loop only a share of a core.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !highlighter->slicesPending(); }, 180'000));
    EXPECT_TRUE(lastColoured());
}

} // namespace
} // namespace orvane::editor
