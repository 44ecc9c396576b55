#include <orvane/test/DialogAnswer.h>

#include <chrono>

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <orvane/test/WindowTest.h>

namespace orvane::test {
namespace {

using DialogAnswerTest = WindowTest;
using std::chrono::milliseconds;

TEST_F(DialogAnswerTest, AnswersAQuestionByButton)
{
    struct Case {
        const char* name;
        DialogAnswer (*arm)();
        QMessageBox::StandardButton expected;
    };
    const Case cases[] = {
        {"standard button", [] { return answerMessageBox(QMessageBox::No); }, QMessageBox::No},
        {"button text", [] { return answerMessageBox(QStringLiteral("Yes")); }, QMessageBox::Yes},
        {"text with its mnemonic", [] { return answerMessageBox(QStringLiteral("&No")); }, QMessageBox::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DialogAnswer answer = c.arm();
        EXPECT_EQ(QMessageBox::question(nullptr, "Unsaved changes", "Save the scene?"), c.expected);
        EXPECT_TRUE(answer.answered());
    }
}

TEST_F(DialogAnswerTest, AnswersArmedTogetherTakeTheDialogsInTurn)
{
    const DialogAnswer first = answerMessageBox(QMessageBox::Yes);
    const DialogAnswer second = answerMessageBox(QMessageBox::No);
    EXPECT_EQ(QMessageBox::question(nullptr, "First", "One?"), QMessageBox::Yes);
    EXPECT_EQ(QMessageBox::question(nullptr, "Second", "Two?"), QMessageBox::No);
}

TEST_F(DialogAnswerTest, PicksAPopUpMenuEntryByText)
{
    QMenu menu;
    menu.addAction("Cut");
    menu.addSeparator();
    menu.addAction("&Copy");
    menu.addAction("Paste");
    const DialogAnswer pick = pickMenuEntry("Copy");
    const QAction* chosen = menu.exec(QPoint(20, 20));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->text(), "&Copy");
    EXPECT_TRUE(pick.answered());
}

TEST_F(DialogAnswerTest, FillsInOrCancelsInputDialogs)
{
    {
        const DialogAnswer answer = answerInputDialog("Level 2");
        bool ok = false;
        EXPECT_EQ(QInputDialog::getText(nullptr, "Rename", "Name:", QLineEdit::Normal, "Level", &ok), "Level 2");
        EXPECT_TRUE(ok);
    }
    {
        const DialogAnswer answer = answerInputDialog("7");
        bool ok = false;
        EXPECT_EQ(QInputDialog::getInt(nullptr, "Count", "Copies:", 1, 0, 10, 1, &ok), 7);
        EXPECT_TRUE(ok);
    }
    {
        const DialogAnswer answer = answerInputDialog("Physics");
        bool ok = false;
        EXPECT_EQ(QInputDialog::getItem(nullptr, "Template", "Start from:", {"Empty", "Physics", "Platformer"}, 0,
                                        false, &ok),
                  "Physics");
        EXPECT_TRUE(ok);
    }
    {
        const DialogAnswer answer = cancelInputDialog();
        bool ok = true;
        QInputDialog::getText(nullptr, "Rename", "Name:", QLineEdit::Normal, "Level", &ok);
        EXPECT_FALSE(ok);
    }
}

// Each mistake fails the test with what was expected and what came, and never
// leaves a dialog waiting for a user (the test would hang instead of failing).
TEST_F(DialogAnswerTest, MistakesFailClearlyAndCloseTheDialog)
{
    EXPECT_NONFATAL_FAILURE(
        {
            DialogAnswer answer = answerMessageBox(QMessageBox::No);
            EXPECT_FALSE(answer.wait(milliseconds(100)));
        },
        "none appeared within 100 ms");
    EXPECT_NONFATAL_FAILURE({ const DialogAnswer answer = answerMessageBox(QMessageBox::No); }, "none appeared");
    EXPECT_NONFATAL_FAILURE(
        {
            const DialogAnswer answer = answerMessageBox(QMessageBox::No);
            QMessageBox::information(nullptr, "Done", "Exported.");
        },
        "has no such button (it has: OK)");
    EXPECT_NONFATAL_FAILURE(
        {
            const DialogAnswer answer = answerMessageBox(QMessageBox::Yes);
            bool ok = true;
            QInputDialog::getText(nullptr, "Rename", "Name:", QLineEdit::Normal, "", &ok);
            EXPECT_FALSE(ok);
        },
        "QInputDialog 'Rename' appeared instead");
    EXPECT_NONFATAL_FAILURE(
        {
            QMenu menu;
            menu.addAction("Cut");
            menu.addAction("Copy");
            const DialogAnswer pick = pickMenuEntry("Delete");
            EXPECT_EQ(menu.exec(QPoint(20, 20)), nullptr);
        },
        "no such entry (it has: Cut, Copy)");
    EXPECT_NONFATAL_FAILURE(
        {
            QMenu menu;
            menu.addAction("Delete")->setEnabled(false);
            const DialogAnswer pick = pickMenuEntry("Delete");
            EXPECT_EQ(menu.exec(QPoint(20, 20)), nullptr);
        },
        "'Delete' is disabled");
}

} // namespace
} // namespace orvane::test
