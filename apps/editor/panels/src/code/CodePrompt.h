#pragma once

// How the code editor asks the user: a modal message box with the asking widget as
// parent, unless a handler was put in place (tests answer through one, so no test
// waits on a modal dialog). Main thread only.

#include <functional>

#include <QMessageBox>
#include <QString>

#include <orvane/panels/Export.h>

class QWidget;

namespace orvane::editor {

struct CodePromptHandler {
    // An empty function leaves that kind of question to the message box.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warning;
    std::function<QMessageBox::StandardButton(QWidget* parent, const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons)>
        question;
};

// Puts `handler` in place and returns the one it replaces.
ORVANE_PANELS_API CodePromptHandler setCodePromptHandler(CodePromptHandler handler);

// A warning with an OK button.
void codeWarning(QWidget* parent, const QString& title, const QString& text);
// A question with `buttons` and no default button; the button chosen.
QMessageBox::StandardButton codeQuestion(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons);

} // namespace orvane::editor
