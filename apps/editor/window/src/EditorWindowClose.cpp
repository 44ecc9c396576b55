#include <orvane/editor/EditorWindow.h>

#include <QMessageBox>

#include <orvane/collab/CollabServer.h>
#include <orvane/panels/CodeEditorPanel.h>

namespace orvane::editor {

// Every way out of the window (closing it, Close Project, Join Session…, the shell's
// own check) asks the same questions in the same order: ending a session others
// joined, unsaved documents, unsaved code. Any refusal keeps everything as it was.
bool EditorWindow::confirmLeaving() {
    // The host's own connection is one of the clients: alone, nobody is dropped.
    if (sessionServer_ && sessionServer_->clientCount() > 1 &&
        QMessageBox::question(this, tr("End Session"),
                              tr("You are hosting a live session. Closing ends it for everyone. Continue?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes)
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
