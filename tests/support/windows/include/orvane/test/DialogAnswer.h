#pragma once

// Answers the next message box, input dialog, file dialog or pop-up menu the code
// under test opens, as a user would, from a timer that runs inside the dialog's own event loop:
//
//   auto answer = orvane::test::answerMessageBox(QMessageBox::No);
//   window.closeProject();                 // asks "Save changes?" and gets No
//   EXPECT_TRUE(answer.answered());
//
// An answer looks for QApplication::activeModalWidget() (dialogs) or
// activePopupWidget() (menus) every few milliseconds while it lives. A dialog of
// another kind, or one without the named button or entry, fails the test with a
// message that names what appeared, and is closed so the test does not hang. An
// answer destroyed before its dialog came fails the test too; wait() gives code
// that opens its dialog later (after a reply, a timer) a bounded time.
//
// Main thread only; one answer per dialog, given in the order the dialogs appear.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QTimer;
class QWidget;

namespace orvane::test {

class NoDialog;

class DialogAnswer {
public:
    enum class Source { Modal, Popup };
    // Gives the answer to the widget found; returns an empty text on success, else
    // what went wrong (the widget is then closed).
    using Respond = std::function<std::string(QWidget&)>;

    static constexpr std::chrono::milliseconds kDefaultWait{5000};

    DialogAnswer(std::string expected, Source source, Respond respond);
    ~DialogAnswer();
    DialogAnswer(DialogAnswer&&) noexcept;
    DialogAnswer& operator=(DialogAnswer&&) = delete;
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;

    // True once the expected dialog came and was answered as asked.
    bool answered() const;

    // Runs the event loop until the dialog came or `limit` passed. False, with a
    // test failure naming the dialog that never appeared, when it did not come.
    bool wait(std::chrono::milliseconds limit = kDefaultWait);

private:
    friend class NoDialog;
    struct State;
    std::unique_ptr<State> state_;
};

// Presses `button` of the next message box.
[[nodiscard]] DialogAnswer answerMessageBox(QMessageBox::StandardButton button);
// Presses the message box button that reads `buttonText` (mnemonic '&' ignored).
[[nodiscard]] DialogAnswer answerMessageBox(const QString& buttonText);
// Presses `button` of the next message box, which must carry `title` (and `text`,
// when given): for code that asks several questions in turn.
[[nodiscard]] DialogAnswer answerMessageBox(const QString& title, QMessageBox::StandardButton button,
                                            const QString& text = {});
// What a message box said, kept by the answer that pressed its button: its text, and
// the characters its label showed of it (which differ when the text was read as markup).
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString shown;
};
// Presses `button` of the next message box and keeps what it said in `seen`, which
// must outlive the answer.
[[nodiscard]] DialogAnswer answerMessageBox(QMessageBox::StandardButton button, SeenBox& seen);
// How a user answers a message box without pointing at one of its buttons: Escape or
// the close button of its title bar (either gives the box's escape answer), or Return
// (its default button). A box that has no such answer stays open, which fails the test.
enum class BoxDismissal { Escape, CloseButton, Return };
// Answers the next message box as `how` says and keeps what it said in `seen`, when
// given, which must outlive the answer.
[[nodiscard]] DialogAnswer dismissMessageBox(BoxDismissal how, SeenBox* seen = nullptr);
// The ways a user leaves a Yes/No question without choosing Yes, by name: its No,
// Return and Escape. Each arms an answer that keeps what the box said in `seen`,
// which must outlive it: for questions whose Yes deletes, discards or ends something.
struct NamedAnswer {
    const char* name;
    std::function<DialogAnswer(SeenBox& seen)> arm;
};
[[nodiscard]] std::vector<NamedAnswer> answersOtherThanYes();
// Enters `value` into the next input dialog (text, number or list choice) and accepts
// it; `items`, when given, keeps the entries a list choice offered and must outlive
// the answer.
[[nodiscard]] DialogAnswer answerInputDialog(const QString& value, QStringList* items = nullptr);
// Cancels the next input dialog.
[[nodiscard]] DialogAnswer cancelInputDialog();
// What a file dialog showed, kept by the answer that answered it.
struct SeenFileDialog {
    QString title;
    QString folder;   // the folder it opened in
    QString fileName; // what its name field held: the name the code proposed
    QStringList filters;
    QString defaultSuffix;
};
// Types `path` into the next file dialog's name field and accepts it, as a user who
// types the path would (choosing in the listing could come before the listing is
// read). A dialog that stays open after that fails the test and is closed, unless
// `staysOpen` says the test answers its own question (replace the file?) with No
// and then answers the dialog again. `seen`, when given, keeps what the dialog
// showed and must outlive the answer.
enum class FileDialogAfter { Closes, StaysOpen };
[[nodiscard]] DialogAnswer answerFileDialog(const QString& path, SeenFileDialog* seen = nullptr,
                                            FileDialogAfter staysOpen = FileDialogAfter::Closes);
// Cancels the next file dialog.
[[nodiscard]] DialogAnswer cancelFileDialog(SeenFileDialog* seen = nullptr);
// Chooses the entry reading `text` (mnemonic '&' ignored) of the next pop-up menu.
[[nodiscard]] DialogAnswer pickMenuEntry(const QString& text);
// Chooses the row reading `text` in the list of the next pop-up named `popupName` (a
// searchable picker) with Return, as a user would; `rows`, when given, keeps every
// row the list offered and must outlive the answer.
[[nodiscard]] DialogAnswer pickListEntry(const QString& popupName, const QString& text, QStringList* rows = nullptr);
// Closes the next pop-up (a menu or a picker) with Escape, choosing nothing.
[[nodiscard]] DialogAnswer dismissPopup();

// While it lives, a dialog or pop-up that opens while no answer waits for one fails
// the test and is closed: for code that must not ask (more than it was answered).
class NoDialog {
public:
    NoDialog();
    ~NoDialog();
    NoDialog(const NoDialog&) = delete;
    NoDialog& operator=(const NoDialog&) = delete;

private:
    std::unique_ptr<QTimer> timer_;
};

} // namespace orvane::test
