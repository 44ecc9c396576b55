#include <orvane/editor/EditorWindow.h>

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

} // namespace orvane::editor
