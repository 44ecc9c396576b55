/*
 * Answers dialogs and pop-ups for a test from inside the event loop that shows them, since exec()
 * blocks the code that opened them. Each DialogAnswer is armed before the step that opens the
 * widget; its timer then polls for the active modal or pop-up widget, and the oldest waiting
 * answer takes it. The factories below supply the response, which returns an empty string on
 * success or a description of the problem, which poll() turns into a test failure before closing
 * the widget. Waiting answers and widgets being answered sit in static lists without locks, so
 * everything stays on the main thread.
 */
#include <orvane/test/DialogAnswer.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <orvane/test/ShownText.h>

namespace orvane::test {
namespace {

// Shared by the answers' timers, the steps of wait() and NoDialog; a widget can stay up about this
// long before anything reacts to it.
constexpr int kPollIntervalMs = 10;

// Removes each '&', so "&Save" becomes "Save", but a literal "R&&D" becomes "RD" too. Text to
// compare must therefore pass through here on both sides.
QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Keeps both the text as it was set and the characters the box's inner label shows, which differ
// when Qt takes the text for HTML. The shown text is empty when the label isn't found.
SeenBox seenBox(const QMessageBox& box)
{
    const auto* label = box.findChild<const QLabel*>(QStringLiteral("qt_msgbox_label"));
    return {box.windowTitle(), box.text(), box.icon(), label != nullptr ? shownText(*label) : QString()};
}

std::string describe(const QWidget& widget)
{
    const QString title = widget.windowTitle();
    return std::string(widget.metaObject()->className()) +
           (title.isEmpty() ? std::string() : " '" + title.toStdString() + "'");
}

// Closes what appeared without the answer the test asked for, so no event loop
// waits for a user that never comes.
void dismiss(QWidget& widget)
{
    // reject() rather than close() for a dialog: a message box without an escape button ignores
    // close(), and its exec() would go on waiting.
    if (auto* dialog = qobject_cast<QDialog*>(&widget)) {
        dialog->reject();
    } else {
        widget.close();
    }
}

// Common frame of the message box answers. `choose` sees the box before anything is clicked, so it
// may also record it; when it returns null, the failure lists the box's buttons by their texts.
DialogAnswer messageBoxAnswer(std::string expected, std::function<QAbstractButton*(QMessageBox&)> choose)
{
    return DialogAnswer(std::move(expected), DialogAnswer::Source::Modal, [choose](QWidget& widget) -> std::string {
        auto* box = qobject_cast<QMessageBox*>(&widget);
        if (box == nullptr) {
            return describe(widget) + " appeared instead";
        }
        QAbstractButton* button = choose(*box);
        if (button == nullptr) {
            QStringList texts;
            for (const QAbstractButton* each : box->buttons()) {
                texts.append(withoutMnemonic(each->text()));
            }
            return describe(*box) + " has no such button (it has: " + texts.join(QStringLiteral(", ")).toStdString() +
                   ")";
        }
        // The click runs the connected handlers before it returns, and they may open a further
        // dialog; poll() is prepared for that.
        button->click();
        return {};
    });
}

DialogAnswer inputDialogAnswer(std::string expected, std::function<void(QInputDialog&)> respond)
{
    return DialogAnswer(std::move(expected), DialogAnswer::Source::Modal, [respond](QWidget& widget) -> std::string {
        auto* dialog = qobject_cast<QInputDialog*>(&widget);
        if (dialog == nullptr) {
            return describe(widget) + " appeared instead";
        }
        respond(*dialog);
        return {};
    });
}

// Finds the name field by the object name it has in Qt's own file dialog. A modal widget of
// another kind, or a file dialog without that field, is reported as the wrong widget.
DialogAnswer fileDialogAnswer(std::string expected, SeenFileDialog* seen,
                              std::function<std::string(QFileDialog&, QLineEdit&)> respond)
{
    return DialogAnswer(
        std::move(expected), DialogAnswer::Source::Modal, [seen, respond](QWidget& widget) -> std::string {
            auto* dialog = qobject_cast<QFileDialog*>(&widget);
            auto* name = dialog != nullptr ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (name == nullptr) {
                return describe(widget) + " appeared instead";
            }
            // Recorded before `respond` runs, because that may overwrite the proposed file name.
            if (seen != nullptr) {
                *seen = {dialog->windowTitle(), dialog->directory().absolutePath(), name->text(), dialog->nameFilters(),
                         dialog->defaultSuffix()};
            }
            return respond(*dialog, *name);
        });
}

// The pop-up goes first: one opened from a modal dialog lies on top of it and holds the input.
QWidget* openDialogOrPopup()
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        return popup;
    }
    return QApplication::activeModalWidget();
}

} // namespace

// Lives on the heap behind state_, so the address that the timer's callback and waiting() hold
// stays valid when the DialogAnswer is moved, as when a factory's result is stored.
struct DialogAnswer::State {
    std::string expected;
    Source source = Source::Modal;
    Respond respond;
    QTimer timer;
    bool done = false;     // the expected widget came (answered or not)
    bool answered = false; // and was answered as asked
    bool reported = false; // a failure about this answer was already given

    // Answers still waiting, oldest first: only the oldest may take a dialog, so
    // answers armed together take the dialogs in the order they appear.
    static std::vector<State*>& waiting()
    {
        static std::vector<State*> states;
        return states;
    }

    // Widgets whose answer is being given, innermost last.
    static std::vector<QWidget*>& answering()
    {
        static std::vector<QWidget*> widgets;
        return widgets;
    }

    // May run twice, from poll() and again from the destructor; the second time there is nothing
    // left to stop or erase.
    void stopWaiting()
    {
        timer.stop();
        std::erase(waiting(), this);
    }

    // One timer tick. It does nothing unless this answer is the oldest one waiting and a widget of
    // its kind is up that no other answer is busy with. Otherwise it takes the widget, whether or
    // not it turns out to be the expected one.
    void poll()
    {
        if (done || waiting().empty() || waiting().front() != this) {
            return;
        }
        QWidget* widget =
            source == Source::Popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        // A dialog still closing after its answer (its own question answered, say) is
        // not the next one yet.
        if (widget == nullptr || std::ranges::find(answering(), widget) != answering().end()) {
            return;
        }
        // Leaves the queue before responding, because the response may open a nested dialog with
        // its own event loop. With A and B armed, A's click that raises a question leaves only B
        // waiting, so B's timer can answer the question while A's respond() is still running.
        done = true;
        stopWaiting();
        answering().push_back(widget);
        const std::string problem = respond(*widget);
        // Compares the address only, without touching the widget.
        std::erase(answering(), widget);
        if (!problem.empty()) {
            reported = true;
            ADD_FAILURE() << "expected " << expected << ", but " << problem;
            dismiss(*widget);
            return;
        }
        answered = true;
    }
};

// Arms the answer at once. Its place in the queue is its order of construction, so answers have to
// be created in the order their dialogs will appear. Nothing happens until an event loop runs; the
// dialog's own exec() will do.
DialogAnswer::DialogAnswer(std::string expected, Source source, Respond respond) : state_(std::make_unique<State>())
{
    state_->expected = std::move(expected);
    state_->source = source;
    state_->respond = std::move(respond);
    // The callback captures the State, not `this`, which would dangle once the DialogAnswer had
    // been moved.
    State* state = state_.get();
    QObject::connect(&state_->timer, &QTimer::timeout, [state] { state->poll(); });
    State::waiting().push_back(state);
    state_->timer.start(kPollIntervalMs);
}

// Defaulted here, where State is complete. The source is left with a null state_, which the
// destructor accepts but answered() and wait() don't.
DialogAnswer::DialogAnswer(DialogAnswer&&) noexcept = default;

// Takes the pointer out of waiting() before the State goes; a stale one at the front would block
// the answers behind it. An answer whose widget never came fails the test here, unless wait() has
// already said so.
DialogAnswer::~DialogAnswer()
{
    if (!state_) {
        return;
    }
    state_->stopWaiting();
    if (!state_->done && !state_->reported) {
        ADD_FAILURE() << "expected " << state_->expected << ", but none appeared";
    }
}

// False as well when a widget came but could not be answered as asked; `done` alone tells that
// something came.
bool DialogAnswer::answered() const
{
    return state_->answered;
}

// For widgets that don't block the test: runs the event loop in short steps until the answer has
// taken a widget or the limit has passed. The limit is checked between steps, so a response
// already running is not cut short. After a timeout the answer stays armed, but the destructor
// won't report the same absence again.
bool DialogAnswer::wait(std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    while (!state_->done && clock.elapsed() < limit.count()) {
        QTest::qWait(kPollIntervalMs);
    }
    if (!state_->done && !state_->reported) {
        state_->reported = true;
        ADD_FAILURE() << "expected " << state_->expected << ", but none appeared within " << limit.count() << " ms";
    }
    return state_->answered;
}

// The failure text shows the button as its enum number, for example 16384 for QMessageBox::Yes.
DialogAnswer answerMessageBox(QMessageBox::StandardButton button)
{
    return messageBoxAnswer("a message box to answer with standard button " + std::to_string(button),
                            [button](QMessageBox& box) -> QAbstractButton* { return box.button(button); });
}

// Ignores mnemonics on both sides, so "Discard" finds a button labelled "&Discard". The first
// match in the order of buttons() wins.
DialogAnswer answerMessageBox(const QString& buttonText)
{
    return messageBoxAnswer("a message box to answer with '" + buttonText.toStdString() + "'",
                            [buttonText](QMessageBox& box) -> QAbstractButton* {
                                for (QAbstractButton* each : box.buttons()) {
                                    if (withoutMnemonic(each->text()) == withoutMnemonic(buttonText)) {
                                        return each;
                                    }
                                }
                                return nullptr;
                            });
}

// Clicks only after title, text and button have all matched; otherwise the mismatch is reported
// and the box is rejected. An empty `text` skips the text check. The comparison uses the text as
// set, not the characters shown.
DialogAnswer answerMessageBox(const QString& title, QMessageBox::StandardButton button, const QString& text)
{
    return DialogAnswer("the '" + title.toStdString() + "' box", DialogAnswer::Source::Modal,
                        [=](QWidget& widget) -> std::string {
                            auto* box = qobject_cast<QMessageBox*>(&widget);
                            if (box == nullptr || box->windowTitle() != title) {
                                return describe(widget) + " appeared instead";
                            }
                            if (!text.isEmpty() && box->text() != text) {
                                return "its text reads '" + box->text().toStdString() + "'";
                            }
                            if (box->button(button) == nullptr) {
                                return describe(*box) + " lacks the button asked for";
                            }
                            box->button(button)->click();
                            return {};
                        });
}

// `seen` is held by reference until the box appears, so it must outlive the answer. It is filled
// even when the button turns out to be missing.
DialogAnswer answerMessageBox(QMessageBox::StandardButton button, SeenBox& seen)
{
    return messageBoxAnswer("a message box to answer with standard button " + std::to_string(button),
                            [button, &seen](QMessageBox& box) -> QAbstractButton* {
                                seen = seenBox(box);
                                return box.button(button);
                            });
}

// Leaves the box the way a user would, through key or close events instead of a chosen button, so
// the box's own default and escape buttons decide the result.
DialogAnswer dismissMessageBox(BoxDismissal how, SeenBox* seen)
{
    const char* expected = how == BoxDismissal::Escape   ? "a message box to leave with Escape"
                           : how == BoxDismissal::Return ? "a message box to answer with Return"
                                                         : "a message box to leave by its close button";
    return DialogAnswer(expected, DialogAnswer::Source::Modal, [how, seen](QWidget& widget) -> std::string {
        auto* box = qobject_cast<QMessageBox*>(&widget);
        if (box == nullptr) {
            return describe(widget) + " appeared instead";
        }
        if (seen != nullptr) {
            *seen = seenBox(*box);
        }
        switch (how) {
        case BoxDismissal::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case BoxDismissal::Return: {
            // To the button that has the focus, as a user's key goes: the box gives it
            // to its default button when it opens.
            QWidget* focus = QApplication::focusWidget();
            // Falls back to the box itself when no widget has the focus or the focus lies outside
            // the box.
            QTest::keyClick(focus != nullptr && box->isAncestorOf(focus) ? focus : box, Qt::Key_Return);
            break;
        }
        case BoxDismissal::CloseButton:
            box->close();
            break;
        }
        // Qt ignores Escape and close() on a box that has no escape button, so a box still visible
        // has taken no answer. Returning the problem makes poll() reject it, which ends its
        // exec().
        if (box->isVisible()) {
            return describe(*box) + (how == BoxDismissal::Return ? " stayed open: Return answered nothing"
                                                                 : " stayed open: it has no escape answer");
        }
        return {};
    });
}

// Each entry is a function that arms its answer only when called, so a test can loop over them
// with a fresh box each time. Return belongs here only for a question whose default button isn't
// Yes; a box that defaults to Yes would be confirmed by it.
std::vector<NamedAnswer> answersOtherThanYes()
{
    return {{"No", [](SeenBox& seen) { return answerMessageBox(QMessageBox::No, seen); }},
            {"Return", [](SeenBox& seen) { return dismissMessageBox(BoxDismissal::Return, &seen); }},
            {"Escape", [](SeenBox& seen) { return dismissMessageBox(BoxDismissal::Escape, &seen); }}};
}

// The text is converted to suit the dialog's input mode: "42" becomes 42 in an integer dialog,
// while text that is no number becomes 0. `items`, if given, must outlive the answer and receives
// the choices offered.
DialogAnswer answerInputDialog(const QString& value, QStringList* items)
{
    return inputDialogAnswer("an input dialog to answer with '" + value.toStdString() + "'",
                             [value, items](QInputDialog& dialog) {
                                 if (items != nullptr) {
                                     *items = dialog.comboBoxItems();
                                 }
                                 switch (dialog.inputMode()) {
                                 case QInputDialog::IntInput:
                                     dialog.setIntValue(value.toInt());
                                     break;
                                 case QInputDialog::DoubleInput:
                                     dialog.setDoubleValue(value.toDouble());
                                     break;
                                 case QInputDialog::TextInput:
                                     dialog.setTextValue(value);
                                     break;
                                 }
                                 dialog.accept();
                             });
}

DialogAnswer cancelInputDialog()
{
    return inputDialogAnswer("an input dialog to cancel", [](QInputDialog& dialog) { dialog.reject(); });
}

// Waits for a pop-up, not a modal widget. The entries passed over are collected only for the
// message given when none matches; separators are left out of it.
DialogAnswer pickMenuEntry(const QString& text)
{
    return DialogAnswer(
        "a pop-up menu to choose '" + text.toStdString() + "' from", DialogAnswer::Source::Popup,
        [text](QWidget& widget) -> std::string {
            auto* menu = qobject_cast<QMenu*>(&widget);
            if (menu == nullptr) {
                return describe(widget) + " appeared instead";
            }
            QStringList entries;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator()) {
                    continue;
                }
                if (withoutMnemonic(action->text()) != withoutMnemonic(text)) {
                    entries.append(withoutMnemonic(action->text()));
                    continue;
                }
                // Checked before the key is sent, since a disabled entry would not be triggered
                // and the menu would stay open.
                if (!action->isEnabled()) {
                    return "its entry '" + text.toStdString() + "' is disabled";
                }
                // The keyboard's way in: exec() then returns the action, as for a click.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return {};
            }
            return "the menu has no such entry (it has: " + entries.join(QStringLiteral(", ")).toStdString() + ")";
        });
}

// Types the path and accepts, so the dialog applies its own checks. It may ask a question first,
// such as whether to overwrite a file, and that needs a further answer armed after this one. A
// dialog still visible afterwards is an error only for FileDialogAfter::Closes.
DialogAnswer answerFileDialog(const QString& path, SeenFileDialog* seen, FileDialogAfter staysOpen)
{
    return fileDialogAnswer("a file dialog to answer with '" + path.toStdString() + "'", seen,
                            [path, staysOpen](QFileDialog& dialog, QLineEdit& name) -> std::string {
                                name.setText(path);
                                static_cast<QDialog&>(dialog).accept(); // QFileDialog's own is protected
                                if (dialog.isVisible() && staysOpen == FileDialogAfter::Closes) {
                                    return describe(dialog) + " stayed open with '" + path.toStdString() + "'";
                                }
                                return {};
                            });
}

DialogAnswer cancelFileDialog(SeenFileDialog* seen)
{
    return fileDialogAnswer("a file dialog to cancel", seen, [](QFileDialog& dialog, QLineEdit&) -> std::string {
        dialog.reject();
        return {};
    });
}

// Chooses a row in a pop-up that is recognised by its object name and holds a QListWidget. Row
// texts must match exactly, '&' included.
DialogAnswer pickListEntry(const QString& popupName, const QString& text, QStringList* rows)
{
    return DialogAnswer("the pop-up '" + popupName.toStdString() + "' to choose '" + text.toStdString() + "' from",
                        DialogAnswer::Source::Popup, [popupName, text, rows](QWidget& widget) -> std::string {
                            auto* list = widget.objectName() == popupName ? widget.findChild<QListWidget*>() : nullptr;
                            if (list == nullptr) {
                                return describe(widget) + " named '" + widget.objectName().toStdString() +
                                       "' appeared instead";
                            }
                            QStringList offered;
                            QListWidgetItem* match = nullptr;
                            for (int row = 0; row < list->count(); ++row) {
                                QListWidgetItem* item = list->item(row);
                                offered.append(item->text());
                                // The first of several equal rows wins. The loop runs on
                                // regardless, so that `rows` receives the whole list.
                                if (match == nullptr && item->text() == text) {
                                    match = item;
                                }
                            }
                            if (rows != nullptr) {
                                *rows = offered;
                            }
                            if (match == nullptr) {
                                return "its list has no row '" + text.toStdString() + "' (it has " +
                                       std::to_string(offered.size()) + " rows)";
                            }
                            // Made current first, because Return acts on the current row.
                            list->setCurrentItem(match);
                            QTest::keyClick(list, Qt::Key_Return);
                            return {};
                        });
}

// Accepts any kind of pop-up and counts as answered once Escape has been sent; whether the pop-up
// closed is not checked.
DialogAnswer dismissPopup()
{
    return DialogAnswer("a pop-up to close", DialogAnswer::Source::Popup, [](QWidget& widget) -> std::string {
        QTest::keyClick(&widget, Qt::Key_Escape);
        return {};
    });
}

// Watches for unexpected widgets while an event loop runs, but stands back as long as any
// DialogAnswer is waiting. An answer stops waiting as soon as it takes its widget, so a dialog
// still open at a later tick counts as unexpected unless another answer is armed.
NoDialog::NoDialog() : timer_(std::make_unique<QTimer>())
{
    QObject::connect(timer_.get(), &QTimer::timeout, [] {
        if (!DialogAnswer::State::waiting().empty()) {
            return;
        }
        if (QWidget* widget = openDialogOrPopup()) {
            // Described before it is dismissed, as closing may delete a widget.
            ADD_FAILURE() << "expected no dialog, but " << describe(*widget) << " appeared";
            dismiss(*widget);
        }
    });
    timer_->start(kPollIntervalMs);
}

NoDialog::~NoDialog() = default;

} // namespace orvane::test
