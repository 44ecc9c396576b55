// The script editor driven as a user drives it, offscreen: the gutter, completion as
// typed, choosing a candidate, indentation keys, the Save keys, and what loading and
// saving do with files that must not change.

#include <memory>
#include <string>

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "code/CodeEdit.h"
#include "panels/code/CodeTestFiles.h"

namespace orvane::editor {
namespace {

using codetest::qpath;

class CodeEditTest : public orvane::test::WindowTest {
protected:
    std::unique_ptr<CodeEdit> open(const char* name, const std::string& bytes)
    {
        test::writeFileBytes(folder_ / name, bytes);
        return show(std::make_unique<CodeEdit>(qpath(folder_ / name)));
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
    auto* editor = new CodeEdit(qpath(folder_ / "a.cpp"), &window);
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

TEST_F(CodeEditTest, AFailedSaveWarnsAndChangesNothing)
{
    auto editor = open("a.cpp", "int a = 1;\n");
    QSignalSpy saves(editor.get(), &CodeEdit::saved);
    QTest::keyClicks(editor.get(), QStringLiteral("int b = 2; // and a longer line"));
    codetest::CodePrompts prompts;
    {
        const codetest::UnwritableFolder readOnly(folder_.path());
        QTest::keyClick(editor.get(), Qt::Key_S, Qt::ControlModifier);
    }
    EXPECT_EQ(prompts.warnings, QStringList{"Save: Could not save a.cpp."});
    EXPECT_EQ(test::readFileBytes(folder_ / "a.cpp"), "int a = 1;\n");
    EXPECT_TRUE(editor->document()->isModified());
    EXPECT_EQ(saves.count(), 0);
}

TEST_F(CodeEditTest, FilesThatCannotBeEditedSafelyOpenReadOnly)
{
    const std::string latin1 = "// caf\xe9\nint a;\n";
    auto notUtf8 = open("latin1.cpp", latin1);
    const codetest::UnreadableFile unreadableFile(folder_ / "locked.cpp", "int locked;\n");
    auto unreadable = show(std::make_unique<CodeEdit>(qpath(folder_ / "locked.cpp")));
    EXPECT_TRUE(notUtf8->toPlainText().contains(QStringLiteral("int a;")));
    EXPECT_TRUE(unreadable->toPlainText().isEmpty());

    codetest::CodePrompts prompts;
    for (CodeEdit* editor : {notUtf8.get(), unreadable.get()}) {
        SCOPED_TRACE(editor->path().toStdString());
        EXPECT_TRUE(editor->isReadOnly());
        EXPECT_FALSE(editor->readOnlyReason().isEmpty());
        const QString before = editor->toPlainText();
        QTest::keyClicks(editor, QStringLiteral("x"));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(editor->toPlainText(), before);
        EXPECT_FALSE(editor->save());
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    }
    EXPECT_EQ(prompts.warnings.size(), 2);
    EXPECT_EQ(test::readFileBytes(folder_ / "latin1.cpp"), latin1);
    EXPECT_TRUE(unreadableFile.intact());
}

TEST_F(CodeEditTest, SavingKeepsLineEndsAndEveryOtherCharacter)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // A no-break space and an accent survive; CRLF stays CRLF, LF stays LF.
    const Case cases[] = {
        {"crlf.cpp", "int a;\r\nint\xc2\xa0" "b = '\xc3\xa9';\r\n", "int a; // x\r\nint\xc2\xa0" "b = '\xc3\xa9';\r\n"},
        {"lf.lua", "local a\nlocal\xc2\xa0" "b\n", "local a // x\nlocal\xc2\xa0" "b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = open(c.name, c.before);
        editor->moveCursor(QTextCursor::Start);
        editor->moveCursor(QTextCursor::EndOfLine);
        QTest::keyClicks(editor.get(), QStringLiteral(" // x"));
        ASSERT_TRUE(editor->save());
        EXPECT_EQ(test::readFileBytes(folder_ / c.name), c.after);
    }
    // A missing file opens empty and editable, and saving creates it.
    auto fresh = show(std::make_unique<CodeEdit>(qpath(folder_ / "New.cpp")));
    EXPECT_FALSE(fresh->isReadOnly());
    QTest::keyClicks(fresh.get(), QStringLiteral("int n;"));
    ASSERT_TRUE(fresh->save());
    EXPECT_EQ(test::readFileBytes(folder_ / "New.cpp"), "int n;");
}

} // namespace
} // namespace orvane::editor
