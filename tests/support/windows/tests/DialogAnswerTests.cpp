/*
 * Exercises the helpers that answer modal dialogs, menus and pop-up lists for a test. An answer is
 * armed before its dialog opens, because the opening call blocks until the dialog closes and the
 * answer has to act meanwhile. The call's return value shows the effect, and answered() that the
 * answer was used. An answer must stay in scope until its dialog has closed; one destroyed unused
 * adds a test failure. Mistakes are therefore provoked inside EXPECT_NONFATAL_FAILURE, which wants
 * exactly one failure containing the given text.
 */
#include <orvane/test/DialogAnswer.h>

#include <chrono>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::test {
namespace {

using DialogAnswerTest = WindowTest;
using std::chrono::milliseconds;

TEST_F(DialogAnswerTest, AnswersAQuestionByButton)
{
    struct Case {
        const char* name;
        // A function, so that an answer is armed only when its case runs and is gone before the
        // next: a failure it reports then comes under its own case's trace.
        DialogAnswer (*arm)();
        QMessageBox::StandardButton expected;
    };
    const Case cases[] = {
        {"standard button", [] { return answerMessageBox(QMessageBox::No); }, QMessageBox::No},
        {"button text", [] { return answerMessageBox(QStringLiteral("Yes")); }, QMessageBox::Yes},
        {"text with its mnemonic", [] { return answerMessageBox(QStringLiteral("&No")); }, QMessageBox::No},
        // A box that names no default makes Yes its default: Return answers it.
        {"Return", [] { return dismissMessageBox(BoxDismissal::Return); }, QMessageBox::Yes},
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
    // The order of arming decides, not the titles or texts. Two different buttons make a swap
    // visible.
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
    // exec returns null when the menu closes with nothing chosen, and the next line reads through
    // the pointer.
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->text(), "&Copy");
    EXPECT_TRUE(pick.answered());
}

// A searchable pop-up list like the editor's pickers: the chosen row's text, or empty
// when it was closed.
QString runPicker(const QString& name, const QStringList& rows)
{
    QDialog popup(nullptr, Qt::Popup);
    // This is the name that pickListEntry's first argument is compared with.
    popup.setObjectName(name);
    auto* list = new QListWidget(&popup);
    new QVBoxLayout(&popup);
    popup.layout()->addWidget(list);
    list->addItems(rows);
    QString chosen;
    // Only an activated row fills in chosen, so a pop-up closed in another way returns an empty
    // string. Capturing locals by reference works because exec returns only once the pop-up has
    // closed.
    QObject::connect(list, &QListWidget::itemActivated, &popup, [&](QListWidgetItem* item) {
        chosen = item->text();
        popup.accept();
    });
    popup.exec();
    return chosen;
}

TEST_F(DialogAnswerTest, PicksARowOfANamedPopUpListOrClosesIt)
{
    const QStringList rows = {"Add", "Subtract", "Multiply"};
    QStringList offered;
    {
        const DialogAnswer pick = pickListEntry("picker", "Subtract", &offered);
        EXPECT_EQ(runPicker("picker", rows), "Subtract");
        EXPECT_TRUE(pick.answered());
    }
    EXPECT_EQ(offered, rows);
    {
        const DialogAnswer close = dismissPopup();
        EXPECT_EQ(runPicker("picker", rows), "");
        EXPECT_TRUE(close.answered());
    }
    QMenu menu;
    menu.addAction("Cut");
    const DialogAnswer close = dismissPopup();
    EXPECT_EQ(menu.exec(QPoint(20, 20)), nullptr);
    EXPECT_TRUE(close.answered());
}

TEST_F(DialogAnswerTest, TypesPathsIntoFileDialogsOrCancelsThem)
{
    const TempDir folder;
    const QString root = QString::fromStdString(folder.path().string());
    const QString existing = root + "/Level.oscene";
    // An empty file is enough: the open dialog accepts only a path that exists, and a save dialog
    // further down asks before replacing it. The temporary QFile closes it at the end of the
    // statement.
    QFile(existing).open(QIODevice::WriteOnly);
    // A platform's native dialog has no Qt widgets to type into, so the file dialogs here are Qt's
    // own.
    constexpr auto nonNative = QFileDialog::DontUseNativeDialog;
    {
        SeenFileDialog seen;
        const DialogAnswer answer = answerFileDialog(existing, &seen);
        EXPECT_EQ(QFileDialog::getOpenFileName(nullptr, "Open Scene", root, "Scenes (*.oscene)", nullptr, nonNative),
                  existing);
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(seen.title, "Open Scene");
        EXPECT_EQ(seen.folder, QDir(root).absolutePath());
        EXPECT_EQ(seen.filters, QStringList{"Scenes (*.oscene)"});
    }
    {
        // The save dialog's default suffix goes on a typed name without one.
        QFileDialog dialog(nullptr, "Save Scene As", root);
        dialog.setOption(nonNative);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("oscene");
        dialog.selectFile("Proposed.oscene");
        SeenFileDialog seen;
        const DialogAnswer answer = answerFileDialog(root + "/Arena", &seen);
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(dialog.selectedFiles().value(0), root + "/Arena.oscene");
        // seen describes the dialog as it was before the answer typed into it: the proposed name,
        // not Arena.
        EXPECT_EQ(seen.fileName, "Proposed.oscene");
        EXPECT_EQ(seen.defaultSuffix, "oscene");
    }
    {
        // Its own question answered, the closing dialog is no later answer's: that one
        // waits for the box after it.
        const DialogAnswer typed = answerFileDialog(existing);
        SeenBox question;
        const DialogAnswer replace = answerMessageBox(QMessageBox::Yes, question);
        const DialogAnswer after = answerMessageBox(QMessageBox::Ok);
        // The answers are used in arming order: typed by the file dialog, replace by the question
        // it raises because Level.oscene exists, after by the information box below.
        EXPECT_EQ(QFileDialog::getSaveFileName(nullptr, "Save Scene As", root, {}, nullptr, nonNative), existing);
        EXPECT_TRUE(question.text.startsWith("Level.oscene already exists")) << question.text.toStdString();
        QMessageBox::information(nullptr, "Saved", "Saved Level.oscene.");
        EXPECT_TRUE(after.answered());
    }
    {
        const DialogAnswer answer = cancelFileDialog();
        EXPECT_EQ(QFileDialog::getExistingDirectory(nullptr, "Export To", root, nonNative), QString());
        EXPECT_TRUE(answer.answered());
    }
    // A folder typed into a save dialog only opens it.
    EXPECT_NONFATAL_FAILURE(
        {
            const DialogAnswer answer = answerFileDialog(root);
            EXPECT_EQ(QFileDialog::getSaveFileName(nullptr, "Save Scene As", root, {}, nullptr, nonNative), QString());
        },
        "stayed open with");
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
        // The typed text has to be a number within the dialog's range of 0 to 10. The value starts
        // at 1, so 7 can only come from the answer.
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
        // Starts true so that the false below must have been written by the cancelled dialog; the
        // returned text is not looked at.
        bool ok = true;
        QInputDialog::getText(nullptr, "Rename", "Name:", QLineEdit::Normal, "Level", &ok);
        EXPECT_FALSE(ok);
    }
}

// Each mistake fails the test with what was expected and what came, and never
// leaves a dialog waiting for a user (the test would hang instead of failing).
TEST_F(DialogAnswerTest, MistakesFailClearlyAndCloseTheDialog)
{
    // wait reports the missing box itself. As exactly one failure is accepted here, destroying the
    // answer afterwards must not report it again.
    EXPECT_NONFATAL_FAILURE(
        {
            DialogAnswer answer = answerMessageBox(QMessageBox::No);
            EXPECT_FALSE(answer.wait(milliseconds(100)));
        },
        "none appeared within 100 ms");
    // With no call to wait, the failure comes from the answer's destruction at the end of the
    // block.
    EXPECT_NONFATAL_FAILURE({ const DialogAnswer answer = answerMessageBox(QMessageBox::No); }, "none appeared");
    // An information box has only OK. It must be closed despite the mismatch, or the call would
    // never return.
    EXPECT_NONFATAL_FAILURE(
        {
            const DialogAnswer answer = answerMessageBox(QMessageBox::No);
            QMessageBox::information(nullptr, "Done", "Exported.");
        },
        "has no such button (it has: OK)");
    // The wrong kind of dialog is cancelled, not accepted: ok starts true and must come back
    // false. If that inner check failed, it would count as a second failure and break the outer
    // expectation.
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
    EXPECT_NONFATAL_FAILURE(
        {
            const DialogAnswer pick = pickListEntry("picker", "Divide");
            EXPECT_EQ(runPicker("picker", {"Add", "Subtract"}), "");
        },
        "no row 'Divide' (it has 2 rows)");
    // The wanted row exists this time but the pop-up's name differs, so nothing may be picked from
    // it.
    EXPECT_NONFATAL_FAILURE(
        {
            const DialogAnswer pick = pickListEntry("picker", "Add");
            EXPECT_EQ(runPicker("other", {"Add"}), "");
        },
        "named 'other' appeared instead");
}

TEST_F(DialogAnswerTest, NoDialogFailsOnAnyThatOpensAndClosesIt)
{
    EXPECT_NONFATAL_FAILURE(
        {
            const NoDialog quiet;
            QMessageBox::question(nullptr, "Unsaved changes", "Save the scene?");
        },
        "expected no dialog, but QMessageBox 'Unsaved changes' appeared");
    // runPicker sets no window title, so the message has only the class, where the box above is
    // named by its title too.
    EXPECT_NONFATAL_FAILURE(
        {
            const NoDialog quiet;
            EXPECT_EQ(runPicker("picker", {"Add"}), "");
        },
        "expected no dialog, but QDialog appeared");
    // A dialog an answer waits for is no surprise.
    const NoDialog quiet;
    // Nothing catches failures around these lines, so one reported by quiet for this box would
    // fail the test.
    const DialogAnswer answer = answerMessageBox(QMessageBox::Yes);
    EXPECT_EQ(QMessageBox::question(nullptr, "Unsaved changes", "Save the scene?"), QMessageBox::Yes);
}

} // namespace
} // namespace orvane::test
