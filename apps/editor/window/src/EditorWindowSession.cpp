/*
 * Joins the window to the LiveSession that runs collaboration. setUpSessions() hands it hooks for
 * reaching the edit scene, stopping play and refreshing the window, and must run before the
 * methods that forward to it. News comes back through stateChanged, on which showSessionState()
 * updates the chip and the play state.
 */
#include <orvane/editor/EditorWindow.h>

#include <QLabel>

#include <orvane/collab/CollabClient.h>
#include <orvane/collab/CollabPanel.h>

#include "LiveSession.h"
#include "PanelTable.h"
#include "SceneDocument.h"
#include "WindowActions.h"
#include "WindowContext.h"
#include "WindowLayout.h"

namespace orvane::editor {

void EditorWindow::setUpSessions()
{
    // The edit scene is looked up at each call, so the session gets the one the window holds at
    // that moment; hosting is refused while it is null.
    liveSession_ = new LiveSession(topicContext(), *panels_->session,
                                   {.editScene = [this] { return editScene_.get(); },
                                    .beforeSession = [this] { stop(); },
                                    .began =
                                        [this] {
                                            revealDock(layout_->dockOf(panels_->session));
                                            updateTitle();
                                        },
                                    .remoteChange =
                                        [this] {
                                            sceneDocument_->followSceneName();
                                            // During play the edit scene changes without the
                                            // editing model's signals.
                                            updateTitle();
                                        },
                                    .join =
                                        [this] {
                                            // Asked before play is stopped, so a user who declines
                                            // keeps the running game.
                                            if (!confirmLeaving()) {
                                                return;
                                            }
                                            stop();
                                            emit joinSessionRequested();
                                        }});
    // This emits stateChanged once while enabling the actions; connecting afterwards keeps
    // showSessionState() from running during set-up.
    liveSession_->registerActions(*actions_);
    // Changes come from the user or the network once the window is up.
    connect(liveSession_, &LiveSession::stateChanged, this, &EditorWindow::showSessionState);
}

// The session chip, and the scene commands a session locks as play mode does.
void EditorWindow::showSessionState()
{
    // Empty without a session, which includes the time a host still waits for its own join.
    const QString chip = liveSession_->chipText();
    sessionLabel_->setText(chip);
    sessionLabel_->setVisible(!chip.isEmpty());
    updatePlayState();
}

void EditorWindow::hostSession()
{
    liveSession_->hostSession();
}

// Success means the server runs and the host's own join is under way; the session begins later,
// when that join is reported.
std::expected<void, Error> EditorWindow::startHosting(const HostOptions& options)
{
    return liveSession_->startHosting(options);
}

// Any current session is left first. The client's ownership passes on, and the edit history is
// reset because the scene becomes the host's.
void EditorWindow::attachSession(std::unique_ptr<collab::CollabClient> client, const nlohmann::json& scene,
                                 std::uint64_t sequence)
{
    liveSession_->attach(std::move(client), scene, sequence);
}

void EditorWindow::leaveSession(const QString& reason)
{
    liveSession_->leave(reason);
}

bool EditorWindow::inSession() const
{
    return liveSession_->active();
}

collab::CollabClient* EditorWindow::sessionClient() const
{
    return liveSession_->client();
}

collab::SessionHost* EditorWindow::sessionServer() const
{
    return liveSession_->server();
}

} // namespace orvane::editor
