#include <orvane/editor/EditorWindow.h>

#include <QMessageBox>

#include <orvane/panels/CodeEditorPanel.h>

namespace orvane::editor {

// Every way out of the window (closing it, Close Project, Join Session…, the shell's
// own check) asks the same questions in the same order: ending a session others
// joined, unsaved documents, unsaved code. Any refusal keeps everything as it was.
bool EditorWindow::confirmLeaving() {
    if (!mayEndHostedSession(tr("You are hosting a live session. Closing ends it for everyone. Continue?")))
        return false;
    if (!maybeSave())
        return false;
    if (!codeEditor_->hasUnsavedChanges())
        return true;
    const auto answer = QMessageBox::question(this, tr("Unsaved Code"), tr("Save the changed code files?"),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    return answer != QMessageBox::Save || codeEditor_->saveAll();
}

} // namespace orvane::editor
