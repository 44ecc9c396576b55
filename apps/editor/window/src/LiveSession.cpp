#include "LiveSession.h"

#include <chrono>
#include <string>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHostAddress>
#include <QMainWindow>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <nlohmann/json.hpp>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/Questions.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/collab/Address.h>
#include <orvane/collab/CollabClient.h>
#include <orvane/collab/CollabPanel.h>
#include <orvane/collab/CollabServer.h>
#include <orvane/collab/CollabSession.h>
#include <orvane/collab/HostIdentity.h>
#include <orvane/collab/HostSessionDialog.h>
#include <orvane/collab/ParticipantName.h>
#include <orvane/collab/SessionHost.h>
#include <orvane/core/DisplayText.h>
#include <orvane/core/Log.h>
#include <orvane/editor/EditorContext.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/project/Project.h>
#include <orvane/render/MeshCache.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/TextureCache.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/ScenePatch.h>
#include <orvane/scene/SceneSerializer.h>

#include "WindowActions.h"

namespace orvane::editor {

namespace {

constexpr int kSessionResultMs = 4000;
constexpr int kSessionEndedMs = 6000;
constexpr int kResyncMs = 3000;
// The host's own join is tried this many times before hosting gives up, a moment apart.
constexpr int kOwnJoinAttempts = 3;
constexpr int kOwnJoinRetryMs = 1000;
// How long leaving waits for the host to echo the last changes: over a working
// connection an echo takes milliseconds; one that takes seconds is not coming.
constexpr std::chrono::milliseconds kLastChangesWait{3000};

// Runs `work` with `message` in the status bar and the wait cursor: the window serves
// no event meanwhile, yet shows what it waits for.
template <typename Work>
auto showingWait(QStatusBar& status, const QString& message, Work work)
{
    status.showMessage(message);
    status.repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto shown = qScopeGuard([&] {
        QApplication::restoreOverrideCursor();
        status.clearMessage();
    });
    return work();
}

// A session as its people know it: the project and the scene they edit.
QString sessionName(const QString& project, const std::string& scene)
{
    return QStringLiteral("%1 · %2").arg(project, QString::fromStdString(displayText(scene)));
}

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

LiveSession::LiveSession(const WindowContext& where, collab::CollabPanel& panel, Hooks hooks)
    : QObject(&where.window),
      where_(where),
      panel_(panel),
      hooks_(std::move(hooks))
{
    connect(&panel_, &collab::CollabPanel::hostRequested, this, &LiveSession::hostSession);
}

LiveSession::~LiveSession()
{
    drop();
}

void LiveSession::registerActions(WindowActions& actions)
{
    hostAction_ = actions.add({.id = "session.host",
                               .text = tr("Host Session…"),
                               .icon = "users",
                               .menu = "collaborate.session",
                               .handler = [this] { hostSession(); }});
    joinAction_ = actions.add(
        {.id = "session.join", .text = tr("Join Session…"), .menu = "collaborate.session", .handler = [this] {
             if (hooks_.join) {
                 hooks_.join();
             }
         }});
    leaveAction_ = actions.add(
        {.id = "session.leave", .text = tr("Leave Session"), .menu = "collaborate.leave", .handler = [this] {
             confirmLeave();
         }});
    connect(&panel_, &collab::CollabPanel::joinRequested, joinAction_, &QAction::trigger);
    connect(&panel_, &collab::CollabPanel::leaveRequested, leaveAction_, &QAction::trigger);
    changed();
}

void LiveSession::hostSession()
{
    if (client_ || hooks_.editScene() == nullptr) {
        return;
    }
    collab::HostSessionDialog dialog(QString::fromStdString(where_.project.name()), &where_.window);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    SessionHostOptions options;
    options.port = dialog.port();
    options.displayName = dialog.displayName();
    options.password = dialog.password();
    options.publicAddress = dialog.publicAddress();
    if (auto started = startHosting(options); !started) {
        app::showPlainMessage(&where_.window, QMessageBox::Warning, tr("Cannot Host Session"),
                              tr("%1\n\nIs another program (or another Orvane) using port %2? Pick a different port.")
                                  .arg(QString::fromStdString(started.error().message))
                                  .arg(options.port));
    }
}

std::expected<void, Error> LiveSession::startHosting(const SessionHostOptions& options)
{
    Scene* scene = hooks_.editScene();
    if (client_ || scene == nullptr) {
        return makeError("already in a session");
    }
    hooks_.beforeSession();
    const QString root = QString::fromStdString(where_.project.rootDir().string());
    collab::CollabServer::Options serverOptions;
    serverOptions.port = options.port;
    if (options.localOnly) {
        serverOptions.bindAddress = QHostAddress(QHostAddress::LocalHost);
    }
    serverOptions.password = options.password;
    serverOptions.sessionName = sessionName(QString::fromStdString(where_.project.name()), scene->name());
    serverOptions.projectName = QString::fromStdString(where_.project.name());
    serverOptions.projectRoot = root;

    auto identity = collab::loadOrCreateHostIdentity(collab::defaultIdentityFolder());
    if (!identity) {
        return std::unexpected(identity.error());
    }
    serverOptions.certificate = identity->certificate;
    serverOptions.privateKey = identity->privateKey;
    serverOptions.fingerprint = identity->fingerprint;

    auto server = std::make_unique<collab::SessionHost>();
    if (auto started = server->start(serverOptions, SceneSerializer::toJson(*scene)); !started) {
        return std::unexpected(started.error());
    }
    server_ = std::move(server);
    client_ = std::make_unique<collab::CollabClient>();
    client_->setProjectRoot(root);

    connect(client_.get(), &collab::CollabClient::joined, this,
            [this, publicAddress = options.publicAddress](const nlohmann::json& joined, unsigned long long sequence) {
                begin(true, publicAddress, joined, sequence);
            });
    // The own join comes in apart from other connections, with a one-time ticket for
    // a password. Should it fail all the same, it is tried again with a new ticket
    // before hosting gives up.
    // A host that gave no name (none typed, none in the preferences) is the host, not a guest.
    const auto joinOwnSession =
        [this, name = collab::sanitizeName(options.displayName, collab::kHostName)]() -> std::expected<void, Error> {
        auto own = server_->openOwnJoin();
        if (!own) {
            return std::unexpected(own.error());
        }
        client_->connectTo(own->address, name, own->ticket);
        return {};
    };
    const auto giveUp = [this](const QString& reason) {
        retireClient();
        server_.reset();
        changed();
        // Not from inside the client's own signal: the box runs an event loop.
        QTimer::singleShot(0, this, [this, reason] {
            app::showPlainMessage(&where_.window, QMessageBox::Warning, tr("Cannot Host Session"), reason);
        });
    };
    connect(client_.get(), &collab::CollabClient::joinFailed, this,
            [this, joinOwnSession, giveUp, attempts = 1](const QString& reason) mutable {
                if (attempts >= kOwnJoinAttempts) {
                    giveUp(reason);
                    return;
                }
                ++attempts;
                log::warn("Editor", "the host's own join failed ({}); trying again", reason.toStdString());
                // Not from inside the client's own signal; nothing once the client is gone.
                QTimer::singleShot(kOwnJoinRetryMs, client_.get(), [joinOwnSession, giveUp] {
                    if (const auto joining = joinOwnSession(); !joining) {
                        giveUp(QString::fromStdString(joining.error().message));
                    }
                });
            });
    if (auto joining = joinOwnSession(); !joining) {
        retireClient();
        server_.reset();
        return std::unexpected(joining.error());
    }
    log::info("Editor", "hosting live session '{}' on port {}", serverOptions.sessionName.toStdString(),
              server_->port());
    changed();
    return {};
}

void LiveSession::attach(std::unique_ptr<collab::CollabClient> client, const nlohmann::json& scene,
                         std::uint64_t sequence)
{
    leave(QString());
    client_ = std::move(client);
    client_->setProjectRoot(QString::fromStdString(where_.project.rootDir().string()));
    begin(false, QString(), scene, sequence);
}

void LiveSession::begin(bool hosting, const QString& publicAddress, const nlohmann::json& scene, std::uint64_t sequence)
{
    hooks_.beforeSession();
    // The hosting handlers have done their part.
    disconnect(client_.get(), nullptr, this, nullptr);
    session_.reset();
    session_ = std::make_unique<collab::CollabSession>(
        *client_, *hooks_.editScene(),
        [this](const ScenePatch& patch) {
            // While playing, the editing model shows the running copy: remote changes
            // belong to the scene being edited, which is saved later.
            if (!where_.context.isPlaying()) {
                where_.context.applyPatch(patch);
            } else {
                (void)patch.applyTo(*hooks_.editScene());
            }
        },
        QString::fromStdString(where_.project.rootDir().string()));
    session_->poseProvider = [this] { return sessionPose(where_.client.camera(), where_.context.selectedUuid()); };

    connect(session_.get(), &collab::CollabSession::remoteChange, this, [this] {
        ++remoteChangesTaken_;
        where_.context.markChangedOutsideHistory();
        updateRemoteMarkers();
        hooks_.remoteChange();
    });
    connect(session_.get(), &collab::CollabSession::assetsArrived, this, [this] {
        // Files that just arrived load on their next use.
        where_.assets.forgetFailures();
        if (render::RenderContext* render = where_.app.renderContext()) {
            render->meshes().forgetFailures();
            render->textures().forgetFailures();
        }
    });
    connect(session_.get(), &collab::CollabSession::resyncing, this,
            [this] { where_.window.statusBar()->showMessage(tr("Re-syncing the scene with the host…"), kResyncMs); });
    connect(client_.get(), &collab::CollabClient::participantsChanged, this, [this] {
        updateRemoteMarkers();
        changed();
    });
    connect(client_.get(), &collab::CollabClient::presenceChanged, this, &LiveSession::updateRemoteMarkers);
    connect(client_.get(), &collab::CollabClient::left, this, &LiveSession::leave);

    session_->begin(scene, sequence);
    if (!hosting) {
        // A guest's scene is now the host's, as the host has it: unmodified until edited
        // here, and the steps recorded before describe a scene that is gone.
        where_.context.resetHistory();
        hooks_.remoteChange();
    }

    std::optional<collab::CollabPanel::HostInfo> host;
    if (hosting && server_) {
        host = collab::CollabPanel::HostInfo{server_->port(), publicAddress, server_->fingerprint()};
    }
    panel_.attach(client_.get(), host);
    updateRemoteMarkers();
    changed();
    hooks_.began();
    where_.window.statusBar()->showMessage(hosting ? tr("Hosting a live session.") : tr("Joined the live session."),
                                           kSessionResultMs);
}

void LiveSession::leave(const QString& reason)
{
    if (!client_ && !server_) {
        return;
    }
    QString told = reason;
    bool unconfirmed = false;
    if (session_ && server_) {
        takeHostScene(true);
    } else if (session_) {
        // Still joined, the user is the one leaving; otherwise the session ended first.
        const bool leaving = client_->state() == collab::CollabClient::Joined;
        if (!confirmOwnChanges(true)) {
            if (leaving) {
                unconfirmed = true;
            } else {
                told = tr("%1 Your last changes were not confirmed by the host and may be missing from the session.")
                           .arg(reason);
            }
        }
    }
    session_.reset();
    retireClient();
    server_.reset();
    where_.client.remoteMarkers.clear();
    panel_.detach(told);
    if (!told.isEmpty()) {
        where_.window.statusBar()->showMessage(told, kSessionEndedMs);
    }
    changed();
    if (unconfirmed) {
        QMessageBox::warning(&where_.window, tr("Leave Session"),
                             tr("Your last changes may not have reached the session: the host did not confirm them "
                                "in time. The others may not see them."));
    }
}

bool LiveSession::confirmOwnChanges(bool showing)
{
    if (!session_->sendLastChanges()) {
        return true;
    }
    if (!showing) {
        return client_->waitForEchoes(kLastChangesWait);
    }
    // The echo usually comes in milliseconds; a slow one still shows what it waits for.
    return showingWait(*where_.window.statusBar(), tr("Sending your last changes to the session…"),
                       [this] { return client_->waitForEchoes(kLastChangesWait); });
}

void LiveSession::catchUp()
{
    if (session_ && server_) {
        takeHostScene(false);
    }
}

// The window may be far behind the host's scene, each change it has yet to work
// through costing a pass over a large scene: it takes the host's scene in one go
// instead. Its own changes go to the host first; once the host handled them all, the
// host's scene holds them in the host's order. That is asked of the host itself: a
// window far enough behind reads nothing more, echoes included, until it caught up.
void LiveSession::takeHostScene(bool ending)
{
    session_->sendLastChanges();
    // A change the connection could no longer write stays this window's own.
    const std::uint64_t sent = client_->patchesSent();
    const bool taken = sent == session_->changesSent() && server_->waitForOwnChanges(sent, kLastChangesWait);
    // Mid-session, changes of its own whose place in the host's order is unknown
    // leave the window to catch up as it goes.
    if (!taken && !ending) {
        return;
    }
    // A window that has worked through everything up to the host's last change holds
    // the host's scene already.
    const std::uint64_t known = taken ? session_->lastSequence() : 0;
    const auto scene = ending ? server_->end(known) : server_->scene(known);
    if (!scene) {
        return;
    }
    showingWait(*where_.window.statusBar(), tr("Taking in the session's last changes…"),
                [&] { session_->takeHostScene(scene->document, scene->sequence, taken); });
}

void LiveSession::drop()
{
    // A guest's last changes still go to the session; a host's scene goes with the
    // window.
    if (session_ && !server_ && !confirmOwnChanges(false)) {
        log::warn("Editor", "the last changes of a window that went may not have reached the session");
    }
    session_.reset();
    client_.reset();
    server_.reset();
}

// The client may be delivering the signal that ended the session: it goes through the
// event loop instead of being destroyed here.
void LiveSession::retireClient()
{
    if (!client_) {
        return;
    }
    disconnect(client_.get(), nullptr, this, nullptr);
    client_->disconnectFromHost();
    client_.release()->deleteLater();
}

// The host's own connection is one of the clients: alone, nobody would be dropped.
bool LiveSession::mayEndHostedSession(const QString& question)
{
    if (!server_ || server_->clientCount() <= 1) {
        return true;
    }
    return app::confirmDestructive(&where_.window, tr("End Session"), question);
}

void LiveSession::confirmLeave()
{
    // An edit the user made before choosing to leave is one of the last changes.
    where_.context.finishPendingEdits();
    if (mayEndHostedSession(tr("You are hosting. Leaving ends the session for everyone. Continue?"))) {
        leave(tr("You left the session."));
    }
}

QString LiveSession::chipText() const
{
    if (!session_ || !client_) {
        return {};
    }
    const int people = int(client_->participants().size());
    return server_ ? tr("● HOSTING · %n person(s)", nullptr, people) : tr("● LIVE · %n person(s)", nullptr, people);
}

void LiveSession::showSceneName()
{
    if (session_ && client_) {
        panel_.setSessionName(sessionName(client_->projectName(), hooks_.editScene()->name()));
    }
}

void LiveSession::changed()
{
    if (hostAction_ != nullptr) {
        const bool connected = client_ != nullptr;
        hostAction_->setEnabled(!connected);
        joinAction_->setEnabled(!connected);
        leaveAction_->setEnabled(connected);
    }
    emit stateChanged();
}

void LiveSession::updateRemoteMarkers()
{
    auto& markers = where_.client.remoteMarkers;
    markers.clear();
    if (!client_) {
        return;
    }
    for (const auto& [id, participant] : client_->participants()) {
        if (id == client_->id()) {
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
