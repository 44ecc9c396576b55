#include <orvane/core/DisplayText.h>
#include <orvane/editor/EditorWindow.h>

#include <utility>

#include <QAction>
#include <QDialog>
#include <QDockWidget>
#include <QHostAddress>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <nlohmann/json.hpp>

#include <orvane/appcommon/AppContext.h>
#include <orvane/collab/Address.h>
#include <orvane/collab/CollabClient.h>
#include <orvane/collab/CollabPanel.h>
#include <orvane/collab/CollabServer.h>
#include <orvane/collab/CollabSession.h>
#include <orvane/collab/HostIdentity.h>
#include <orvane/collab/HostSessionDialog.h>
#include <orvane/core/Log.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/render/MeshCache.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/TextureCache.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>

namespace orvane::editor {

namespace {

constexpr int kSessionResultMs = 4000;
constexpr int kSessionEndedMs = 6000;
constexpr int kResyncMs = 3000;

// What the others see of this user: where the editor camera is, where it looks and
// what is selected.
collab::CollabSession::Pose sessionPose(const FlyCameraController& camera, Uuid selected)
{
    const glm::mat4 world = glm::inverse(camera.view(1.0f).view);
    collab::CollabSession::Pose pose;
    pose.position = glm::vec3(world[3]);
    const glm::vec3 forward = -glm::vec3(world[2]);
    if (const float length = glm::length(forward); length > 0.0f) {
        pose.forward = forward / length;
    }
    if (selected.isValid()) {
        pose.selection = QString::fromStdString(selected.toString());
    }
    return pose;
}

} // namespace

void EditorWindow::setUpSessions()
{
    connect(collabPanel_, &collab::CollabPanel::hostRequested, this, &EditorWindow::hostSession);
    connect(collabPanel_, &collab::CollabPanel::joinRequested, joinSessionAction_, &QAction::trigger);
    connect(collabPanel_, &collab::CollabPanel::leaveRequested, leaveSessionAction_, &QAction::trigger);
    updateSessionUi();
}

void EditorWindow::hostSession()
{
    if (sessionClient_ || !editScene_) {
        return;
    }
    collab::HostSessionDialog dialog(QString::fromStdString(project_.name()), this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    HostOptions options;
    options.port = dialog.port();
    options.displayName = dialog.displayName();
    options.password = dialog.password();
    options.publicAddress = dialog.publicAddress();
    if (auto started = startHosting(options); !started) {
        QMessageBox::warning(this, tr("Cannot Host Session"),
                             tr("%1\n\nIs another program (or another Orvane) using port %2? Pick a different port.")
                                 .arg(QString::fromStdString(started.error().message))
                                 .arg(options.port));
    }
}

std::expected<void, Error> EditorWindow::startHosting(const HostOptions& options)
{
    if (sessionClient_ || !editScene_) {
        return makeError("already in a session");
    }
    stop();
    const QString root = QString::fromStdString(project_.rootDir().string());
    collab::CollabServer::Options serverOptions;
    serverOptions.port = options.port;
    if (options.localOnly) {
        serverOptions.bindAddress = QHostAddress(QHostAddress::LocalHost);
    }
    serverOptions.password = options.password;
    serverOptions.sessionName = QStringLiteral("%1 · %2").arg(QString::fromStdString(project_.name()),
                                                              QString::fromStdString(displayText(editScene_->name())));
    serverOptions.projectName = QString::fromStdString(project_.name());
    serverOptions.projectRoot = root;

    auto identity = collab::loadOrCreateHostIdentity(collab::defaultIdentityFolder());
    if (!identity) {
        return std::unexpected(identity.error());
    }
    serverOptions.certificate = identity->certificate;
    serverOptions.privateKey = identity->privateKey;
    serverOptions.fingerprint = identity->fingerprint;

    auto server = std::make_unique<collab::CollabServer>();
    if (auto started = server->start(serverOptions, SceneSerializer::toJson(*editScene_)); !started) {
        return std::unexpected(started.error());
    }
    sessionServer_ = std::move(server);
    sessionClient_ = std::make_unique<collab::CollabClient>();
    sessionClient_->setProjectRoot(root);

    connect(sessionClient_.get(), &collab::CollabClient::joined, this,
            [this, publicAddress = options.publicAddress](const nlohmann::json& scene, unsigned long long sequence) {
                beginSession(true, publicAddress, scene, sequence);
            });
    connect(sessionClient_.get(), &collab::CollabClient::joinFailed, this, [this](const QString& reason) {
        retireClient();
        sessionServer_.reset();
        updateSessionUi();
        // Not from inside the client's own signal: the box runs an event loop.
        QTimer::singleShot(0, this, [this, reason] { QMessageBox::warning(this, tr("Cannot Host Session"), reason); });
    });
    const collab::Address self{QStringLiteral("127.0.0.1"), sessionServer_->port(), identity->fingerprint};
    sessionClient_->connectTo(self, options.displayName, options.password);
    log::info("Editor", "hosting live session '{}' on port {}", serverOptions.sessionName.toStdString(),
              sessionServer_->port());
    updateSessionUi();
    return {};
}

void EditorWindow::attachSession(std::unique_ptr<collab::CollabClient> client, const nlohmann::json& scene,
                                 std::uint64_t sequence)
{
    leaveSession(QString());
    sessionClient_ = std::move(client);
    sessionClient_->setProjectRoot(QString::fromStdString(project_.rootDir().string()));
    beginSession(false, QString(), scene, sequence);
}

void EditorWindow::beginSession(bool hosting, const QString& publicAddress, const nlohmann::json& scene,
                                std::uint64_t sequence)
{
    stop();
    // The hosting handlers have done their part.
    disconnect(sessionClient_.get(), nullptr, this, nullptr);
    session_.reset();
    session_ = std::make_unique<collab::CollabSession>(
        *sessionClient_, *editScene_,
        [this](const ScenePatch& patch) {
            // While playing, the editing model shows the running copy: remote changes
            // belong to the scene being edited, which is saved later.
            if (!context_.isPlaying()) {
                context_.applyPatch(patch);
            } else {
                (void)patch.applyTo(*editScene_);
            }
        },
        QString::fromStdString(project_.rootDir().string()));
    session_->poseProvider = [this] { return sessionPose(viewportClient_->camera(), context_.selectedUuid()); };

    connect(session_.get(), &collab::CollabSession::remoteChange, this, [this] {
        context_.setDirty(true);
        updateRemoteMarkers();
    });
    connect(session_.get(), &collab::CollabSession::assetsArrived, this, [this] {
        // Files that just arrived load on their next use.
        assets_.forgetFailures();
        if (render::RenderContext* render = app_.renderContext()) {
            render->meshes().forgetFailures();
            render->textures().forgetFailures();
        }
    });
    connect(session_.get(), &collab::CollabSession::resyncing, this,
            [this] { statusBar()->showMessage(tr("Re-syncing the scene with the host…"), kResyncMs); });
    connect(sessionClient_.get(), &collab::CollabClient::participantsChanged, this, [this] {
        updateRemoteMarkers();
        updateSessionUi();
    });
    connect(sessionClient_.get(), &collab::CollabClient::presenceChanged, this, &EditorWindow::updateRemoteMarkers);
    connect(sessionClient_.get(), &collab::CollabClient::left, this, &EditorWindow::leaveSession);

    session_->begin(scene, sequence);

    std::optional<collab::CollabPanel::HostInfo> host;
    if (hosting && sessionServer_) {
        host = collab::CollabPanel::HostInfo{sessionServer_->port(), publicAddress, sessionServer_->fingerprint()};
    }
    collabPanel_->attach(sessionClient_.get(), host);
    revealDock(dockOf(collabPanel_));
    updateRemoteMarkers();
    updateSessionUi();
    updateTitle();
    statusBar()->showMessage(hosting ? tr("Hosting a live session.") : tr("Joined the live session."),
                             kSessionResultMs);
}

void EditorWindow::leaveSession(const QString& reason)
{
    if (!sessionClient_ && !sessionServer_) {
        return;
    }
    session_.reset();
    retireClient();
    sessionServer_.reset();
    viewportClient_->remoteMarkers.clear();
    collabPanel_->detach(reason);
    if (!reason.isEmpty()) {
        statusBar()->showMessage(reason, kSessionEndedMs);
    }
    updateSessionUi();
}

// The client may be delivering the signal that ended the session: it goes through the
// event loop instead of being destroyed here.
void EditorWindow::retireClient()
{
    if (!sessionClient_) {
        return;
    }
    disconnect(sessionClient_.get(), nullptr, this, nullptr);
    sessionClient_->disconnectFromHost();
    sessionClient_.release()->deleteLater();
}

// The host's own connection is one of the clients: alone, nobody would be dropped.
bool EditorWindow::mayEndHostedSession(const QString& question)
{
    if (!sessionServer_ || sessionServer_->clientCount() <= 1) {
        return true;
    }
    return QMessageBox::question(this, tr("End Session"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::NoButton) == QMessageBox::Yes;
}

void EditorWindow::confirmLeaveSession()
{
    if (mayEndHostedSession(tr("You are hosting. Leaving ends the session for everyone. Continue?"))) {
        leaveSession(tr("You left the session."));
    }
}

void EditorWindow::updateSessionUi()
{
    const bool connected = sessionClient_ != nullptr;
    hostSessionAction_->setEnabled(!connected);
    joinSessionAction_->setEnabled(!connected);
    leaveSessionAction_->setEnabled(connected);
    // The session holds the edit scene: it is not replaced while one runs (nor while
    // the game plays).
    const bool canReplaceScene = !session_ && !isPlaying();
    newSceneAction_->setEnabled(canReplaceScene);
    openSceneAction_->setEnabled(canReplaceScene);
    if (session_ && connected) {
        const int people = int(sessionClient_->participants().size());
        sessionLabel_->setText(sessionServer_ ? tr("● HOSTING · %n person(s)", nullptr, people)
                                              : tr("● LIVE · %n person(s)", nullptr, people));
        sessionLabel_->show();
    } else {
        sessionLabel_->hide();
    }
}

void EditorWindow::updateRemoteMarkers()
{
    auto& markers = viewportClient_->remoteMarkers;
    markers.clear();
    if (!sessionClient_) {
        return;
    }
    for (const auto& [id, participant] : sessionClient_->participants()) {
        if (id == sessionClient_->id()) {
            continue;
        }
        EditorViewportClient::RemoteMarker marker;
        marker.cameraPosition = participant.position;
        marker.cameraForward = participant.forward;
        marker.color = glm::vec4(float(participant.color.redF()), float(participant.color.greenF()),
                                 float(participant.color.blueF()), 1.0f);
        marker.cameraKnown = participant.hasPresence;
        marker.selected = Uuid::parse(participant.selection.toStdString()).value_or(Uuid{});
        markers.push_back(marker);
    }
}

} // namespace orvane::editor
