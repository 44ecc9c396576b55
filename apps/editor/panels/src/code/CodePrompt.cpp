/*
 * Keeps one handler for the whole process and falls back to a modal message box for each kind of
 * question it has no function for. Whoever installs a handler can put the returned one back
 * afterwards.
 */
#include "CodePrompt.h"

#include <utility>

namespace orvane::editor {
namespace {

CodePromptHandler& codePromptHandler()
{
    // Built on first use with both functions empty, so message boxes are the default.
    static CodePromptHandler handler;
    return handler;
}

} // namespace

CodePromptHandler setCodePromptHandler(CodePromptHandler handler)
{
    return std::exchange(codePromptHandler(), std::move(handler));
}

void codeWarning(QWidget* parent, const QString& title, const QString& text)
{
    if (const auto& warning = codePromptHandler().warning) {
        warning(parent, title, text);
        return;
    }
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

QMessageBox::StandardButton codeQuestion(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons)
{
    if (const auto& question = codePromptHandler().question) {
        return question(parent, title, text, buttons);
    }
    return QMessageBox::question(parent, title, text, buttons, QMessageBox::NoButton);
}

} // namespace orvane::editor
