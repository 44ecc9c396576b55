#include <orvane/editor/EditorWindow.h>

#include <cstdint>

#include "LiveSession.h"
#include "SceneDocument.h"

namespace orvane::editor {

// Every way out of the window (closing it, Close Project, Join Session…, the shell's
// own check) asks the same questions in the same order: ending a session others
// joined, unsaved documents, unsaved code. Any refusal keeps everything as it was. A
// hosting window takes in the host's scene before the question about the scene, so
// it asks about every change the session took.
bool EditorWindow::confirmLeaving()
{
    if (!liveSession_->mayEndHostedSession(
            tr("You are hosting a live session. Closing ends it for everyone. Continue?"))) {
        return false;
    }
    liveSession_->catchUp();
    return sceneDocument_->maybeSave() && sceneDocument_->askToSaveDocuments(false);
}

// After confirmLeaving, on the way out of the window. Ending, a host takes the changes
// its guests made after the question about the scene; the scene it took them into is
// asked about again, or they would go with the window. False on Cancel: the window
// stays, outside the session, with those changes.
bool EditorWindow::leaveSessionOnClosing()
{
    const bool hosting = liveSession_->server() != nullptr;
    const std::uint64_t taken = liveSession_->remoteChangesTaken();
    leaveSession(QString());
    return !hosting || liveSession_->remoteChangesTaken() == taken || sceneDocument_->maybeSaveScene();
}

} // namespace orvane::editor
