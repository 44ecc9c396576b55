#include <orvane/editor/EditorWindow.h>

#include <cstdint>

#include "LiveSession.h"
#include "SceneDocument.h"

namespace orvane::editor {

// Every way out of the window (closing it, Close Project, Join Session…, the shell's
// own check) asks the same questions in the same order: ending a session others
// joined, unsaved documents, unsaved code. Any refusal keeps everything as it was. An
// edit the user committed that still waits for the event loop goes into the scene
// first. A hosting window takes in the host's scene before the question about the
// scene, so it asks about every change the session took.
bool EditorWindow::confirmLeaving()
{
    std::uint64_t takenAtSceneAnswer = 0;
    return confirmLeaving(takenAtSceneAnswer);
}

// `takenAtSceneAnswer`: how many changes the session had taken once the scene was
// saved or given up.
bool EditorWindow::confirmLeaving(std::uint64_t& takenAtSceneAnswer)
{
    context_.finishPendingEdits();
    if (!liveSession_->mayEndHostedSession(
            tr("You are hosting a live session. Closing ends it for everyone. Continue?"))) {
        return false;
    }
    liveSession_->catchUp();
    if (!sceneDocument_->maybeSave()) {
        return false;
    }
    takenAtSceneAnswer = liveSession_->remoteChangesTaken();
    return sceneDocument_->askToSaveDocuments(false);
}

// Closing the window and Close Project: the questions, then out of the session. A host
// keeps taking its guests' changes until the session ends, during the questions after
// the one about the scene and as it ends; the scene that took any is asked about
// again, or they would go with the window. False on Cancel: the window stays, outside
// the session, with those changes.
bool EditorWindow::confirmClosing()
{
    std::uint64_t takenAtSceneAnswer = 0;
    if (!confirmLeaving(takenAtSceneAnswer)) {
        return false;
    }
    const bool hosting = liveSession_->server() != nullptr;
    leaveSession(QString());
    return !hosting || liveSession_->remoteChangesTaken() == takenAtSceneAnswer || sceneDocument_->maybeSaveScene();
}

} // namespace orvane::editor
