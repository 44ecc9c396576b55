// Joining a live session in this process: connect under a busy dialog, confirm a host
// seen for the first time, make or reuse the local copy of the session's project and
// hand the connection to a new editor window. The password is passed to the client
// only; it is never logged. The hub's banner waits while a join runs: its render
// would hold this thread for seconds on a CPU renderer.

#include "Application.h"

#include <memory>
#include <optional>

#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/collab/Address.h>
#include <orvane/collab/CollabClient.h>
#include <orvane/collab/HostIdentity.h>
#include <orvane/collab/KnownHosts.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/hub/HubWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>

namespace orvane::app {

void Application::joinSessionAt(const QString& address, const QString& displayName, const QString& password)
{
    const std::optional<collab::Address> parsed = collab::parseAddress(address);
    if (!parsed) {
        showHub();
        showPlainMessage(hub_, QMessageBox::Warning, tr("Cannot Join Session"),
                         tr("'%1' is not an address like host:port.").arg(address));
        return;
    }
    if (editor_) {
        editor_->leaveSession(QString());
        closeEditor();
    } else {
        showHub();
    }
    hub_->holdBanner(true);
    const auto releaseBanner = qScopeGuard([hub = hub_] {
        if (hub) {
            hub->holdBanner(false);
        }
    });

    auto client = std::make_unique<collab::CollabClient>();
    // The address is as typed or pasted: its host shows as plain text, in a label of
    // the dialog's from the start (the dialog's own would lay it out as markup).
    QProgressDialog progress(QString(), tr("Cancel"), 0, 0);
    auto* connecting = new QLabel(tr("Connecting to %1…").arg(collab::formatAddress(*parsed)));
    connecting->setTextFormat(Qt::PlainText);
    progress.setLabel(connecting);
    progress.setWindowTitle(tr("Join Live Session"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    QString error;
    bool attached = false;
    bool ended = false; // the attempt ended before the dialog ran: it must not wait then
    QByteArray fingerprint;
    connect(client.get(), &collab::CollabClient::joined, &progress,
            [&](const nlohmann::json& scene, unsigned long long sequence) {
                const QString folder = sessionProjectFolder(client->projectName());
                Result<Project> project = Project::load(toPath(folder));
                if (!project) {
                    project =
                        Project::create(toPath(folder), toPath(folder).filename().string(), ProjectTemplate::Empty);
                }
                if (!project) {
                    error = tr("Cannot create a local copy of the project in %1: %2")
                                .arg(folder, QString::fromStdString(project.error().message));
                    ended = true;
                    progress.cancel();
                    return;
                }
                client->setProjectRoot(toQString(project->rootDir()));
                if (!openEditor(toQString(project->descriptorPath()))) {
                    error = tr("Cannot open the session's project.");
                    ended = true;
                    progress.cancel();
                    return;
                }
                attached = true;
                ended = true;
                editor_->attachSession(std::move(client), scene, sequence);
                progress.accept();
            });
    connect(client.get(), &collab::CollabClient::joinFailed, &progress, [&](const QString& reason) {
        error = reason;
        ended = true;
        progress.cancel();
    });
    connect(client.get(), &collab::CollabClient::untrustedHost, &progress,
            [&](const QString&, unsigned short, const QByteArray& seen) { fingerprint = seen; });

    client->connectTo(*parsed, displayName, password);
    if (!ended) {
        progress.exec();
    }
    if (attached) {
        return;
    }
    client->disconnect(&progress);
    client->disconnectFromHost();
    client.reset();

    if (fingerprint.isEmpty()) {
        if (!error.isEmpty()) {
            showHub();
            QMessageBox box(QMessageBox::Warning, tr("Cannot Join Session"), error, QMessageBox::Close, hub_);
            // The host's reason, or a path: text from outside.
            box.setTextFormat(Qt::PlainText);
            QPushButton* retry = box.addButton(tr("Retry"), QMessageBox::AcceptRole);
            box.setDefaultButton(retry);
            box.exec();
            if (box.clickedButton() == retry) {
                afterEvents([this, address, displayName, password] { joinSessionAt(address, displayName, password); });
            }
        }
        return;
    }
    showHub();
    collab::Address hostOnly = *parsed;
    hostOnly.fingerprint.clear();
    QMessageBox question(
        QMessageBox::Question, tr("Confirm the Host"),
        tr("<p>This is your first connection to <b>%1</b>. The session is encrypted, but its certificate is the "
           "host's own, so confirm it belongs to them:</p><p style='font-family: monospace; font-size: 11pt'>%2</p>"
           "<p>Ask the host to read the fingerprint shown in their <i>Session</i> panel. Trust and join only if it "
           "matches. (Addresses copied from that panel include it, and skip this question.)</p>")
            .arg(collab::formatAddress(hostOnly).toHtmlEscaped(),
                 collab::formatFingerprint(fingerprint, 0).toHtmlEscaped()),
        QMessageBox::Yes | QMessageBox::Cancel, hub_);
    question.setDefaultButton(QMessageBox::Cancel);
    if (question.exec() != QMessageBox::Yes) {
        return;
    }
    collab::KnownHosts::remember(parsed->host, parsed->port, fingerprint);
    afterEvents([this, address, displayName, password] { joinSessionAt(address, displayName, password); });
}

} // namespace orvane::app
