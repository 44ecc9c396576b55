/*
 * Checks the two questions an application asks before work is lost: a yes-or-no confirmation and a
 * choice between save, discard and cancel. Both block until their message box is closed, so a test
 * first creates an object that will answer the box, then asks, and finally checks both the
 * returned value and that the answer was really used. The tables pair ways of closing a box with
 * the result expected from them.
 */
#include <orvane/appcommon/Questions.h>

#include <functional>
#include <string>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include <orvane/test/DialogAnswer.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

using orvane::test::BoxDismissal;
using orvane::test::DialogAnswer;
using QuestionsTest = orvane::test::WindowTest;

// Types the key of the button's mnemonic ("&Yes": Y), as a user who reads it does.
DialogAnswer pressMnemonic(QMessageBox::StandardButton button)
{
    // The callback reports trouble as text and success as an empty string, so a box without the
    // wanted button gives a readable reason.
    return DialogAnswer("a box to answer by a button's key", DialogAnswer::Source::Modal,
                        [button](QWidget& widget) -> std::string {
                            auto* box = qobject_cast<QMessageBox*>(&widget);
                            if (box == nullptr || box->button(button) == nullptr) {
                                return "not a box with that button";
                            }
                            const QString text = box->button(button)->text();
                            // For "&Yes" the mark is at 0 and the key is the character at 1, Y. A
                            // text without a mark, or with one at its very end, has no key to
                            // press.
                            const qsizetype mark = text.indexOf(u'&');
                            if (mark < 0 || mark + 1 >= text.size()) {
                                return "the button has no key";
                            }
                            // The key goes to the box without Alt, since QMessageBox itself
                            // matches plain letters to its buttons' mnemonics.
                            QTest::keyClick(box, text.at(mark + 1).toLatin1());
                            return {};
                        });
}

struct Case {
    const char* name;
    // A function instead of a ready answer, because the answer must be created right before its
    // own question, in the loop.
    std::function<DialogAnswer()> answer;
};

TEST_F(QuestionsTest, ADestructiveQuestionTakesOnlyAChosenYes)
{
    std::vector<orvane::test::NamedAnswer> keeps = orvane::test::answersOtherThanYes();
    keeps.push_back({"close button", [](orvane::test::SeenBox& seen) {
                         return orvane::test::dismissMessageBox(BoxDismissal::CloseButton, &seen);
                     }});
    for (const auto& [how, keep] : keeps) {
        SCOPED_TRACE(how);
        orvane::test::SeenBox seen;
        // Must be created before the question and outlive it: confirmDestructive returns only
        // after the box has been closed.
        const DialogAnswer answer = keep(seen);
        EXPECT_FALSE(confirmDestructive(nullptr, "Delete", "Move a.txt to the trash?"));
        EXPECT_TRUE(answer.answered());
    }
    const Case yeses[] = {
        {"Yes", [] { return orvane::test::answerMessageBox(QMessageBox::Yes); }},
        {"its key", [] { return pressMnemonic(QMessageBox::Yes); }},
    };
    for (const Case& c : yeses) {
        SCOPED_TRACE(c.name);
        const DialogAnswer answer = c.answer();
        EXPECT_TRUE(confirmDestructive(nullptr, "Delete", "Move a.txt to the trash?"));
        EXPECT_TRUE(answer.answered());
    }
}

TEST_F(QuestionsTest, UnsavedWorkIsSavedByReturnAndKeptByEscape)
{
    // Return picks the choice that loses nothing, Save, while Escape and the close button both
    // mean Cancel. Discarding takes an explicit press of its button.
    const std::pair<Case, UnsavedAnswer> cases[] = {
        {{"Return", [] { return orvane::test::dismissMessageBox(BoxDismissal::Return); }}, UnsavedAnswer::Save},
        {{"Escape", [] { return orvane::test::dismissMessageBox(BoxDismissal::Escape); }}, UnsavedAnswer::Cancel},
        {{"close button", [] { return orvane::test::dismissMessageBox(BoxDismissal::CloseButton); }},
         UnsavedAnswer::Cancel},
        {{"Discard", [] { return orvane::test::answerMessageBox(QMessageBox::Discard); }}, UnsavedAnswer::Discard},
    };
    for (const auto& [c, expected] : cases) {
        SCOPED_TRACE(c.name);
        const DialogAnswer answer = c.answer();
        EXPECT_EQ(askSaveDiscardCancel(nullptr, "Unsaved changes", "Save changes to 'Main'?"), expected);
        EXPECT_TRUE(answer.answered());
    }
}

// Names come from other people's files and sessions: markup in them shows as written.
TEST_F(QuestionsTest, TextsShowAsWritten)
{
    // Text that Qt's automatic detection would take for rich text and show as a bold x without its
    // tags.
    const QString name = QStringLiteral("<b>x</b>.txt");
    for (const bool destructive : {true, false}) {
        SCOPED_TRACE(destructive ? "destructive" : "unsaved work");
        // Starts at a value that differs from the expected one, so the check fails if the callback
        // does not get as far as reading the box.
        Qt::TextFormat format = Qt::AutoText;
        const DialogAnswer answer("a question", DialogAnswer::Source::Modal, [&](QWidget& widget) -> std::string {
            auto* box = qobject_cast<QMessageBox*>(&widget);
            if (box == nullptr) {
                return "not a message box";
            }
            format = box->textFormat();
            // The two questions have different buttons for backing out, so the one to click
            // depends on which is being asked. The returned answers do not matter here.
            box->button(destructive ? QMessageBox::No : QMessageBox::Cancel)->click();
            return {};
        });
        if (destructive) {
            confirmDestructive(nullptr, "Delete", name);
        } else {
            askSaveDiscardCancel(nullptr, "Close", name);
        }
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(format, Qt::PlainText);
    }
}

} // namespace
} // namespace orvane::app
