// The hub's way of opening projects and sessions: it never edits itself but starts an
// installed editor as a detached child. Everything handed to the child (project paths,
// addresses, names) is outside text, so the child is started directly with an
// argument list, never through a shell, and the session password travels only in the
// child's environment.

#include "Application.h"

#include <optional>

#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QWidget>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/collab/Address.h>
#include <orvane/collab/JoinSessionDialog.h>
#include <orvane/core/Log.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/hub/HubWindow.h>
#include <orvane/launcher/EditorInstaller.h>
#include <orvane/launcher/EditorRegistry.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectRegistry.h>

namespace orvane::app {
namespace {

// Starts the editor so that it outlives both this call and the hub. Without an environment the
// child inherits the hub's; a given one replaces it completely, so callers must pass a full set
// and not just their additions. True means the process started, not that it opened anything.
bool startDetached(const launcher::InstalledEditor& editor, const QStringList& arguments,
                   const std::optional<QProcessEnvironment>& environment)
{
    QProcess process;
    process.setProgram(editor.executable);
    process.setArguments(arguments);
    process.setWorkingDirectory(editor.folder);
    if (environment) {
        process.setProcessEnvironment(*environment);
    }
    // The child reads an immediate end of input instead of sharing the hub's standard input.
    process.setStandardInputFile(QProcess::nullDevice());
    // A detached child is not tied to the local QProcess, whose destructor would kill one begun
    // with start().
    return process.startDetached();
}

} // namespace

// Loads the project here only to learn its name, version and descriptor path; the editor loads it
// again for itself. Every early return comes before the recent list is touched.
bool Application::launchExternalEditor(const QString& projectPath)
{
    Result<Project> project = Project::load(toPath(projectPath));
    if (!project) {
        showPlainMessage(hub_, QMessageBox::Critical, tr("Cannot open project"),
                         QString::fromStdString(project.error().message));
        return false;
    }
    const QString name = QString::fromStdString(project->name());
    const QString wanted = QString::fromStdString(project->engineVersion());
    const launcher::EditorRegistry registry(launcher::EditorInstaller::defaultInstallRoot());
    // Only the very version the project names is taken without asking. For a project saved with
    // 1.2 where 1.1 and 1.3 are installed there is no match, and the user is asked about the first
    // of all(), the newest.
    std::optional<launcher::InstalledEditor> chosen = registry.exactMatch(wanted);
    if (!chosen) {
        const std::vector<launcher::InstalledEditor> editors = registry.all();
        if (editors.empty()) {
            const QString missing = tr("'%1' needs Orvane %2. Install an editor to open it.").arg(name, wanted);
            log::warn("App", "{}", missing.toStdString());
            if (hub_) {
                hub_->showEditorsPage(missing);
            }
            return false;
        }
        QMessageBox question(
            QMessageBox::Question, tr("Different Editor Version"),
            tr("'%1' was saved with Orvane %2, which is not installed.\n\nOpen it with Orvane %3? Saving may "
               "upgrade the project.")
                .arg(name, wanted.isEmpty() ? tr("(unknown)") : wanted, editors.front().version),
            QMessageBox::NoButton, hub_);
        // The version comes from the project file.
        question.setTextFormat(Qt::PlainText);
        QPushButton* open = question.addButton(tr("Open"), QMessageBox::AcceptRole);
        question.addButton(QMessageBox::Cancel);
        question.setDefaultButton(static_cast<QPushButton*>(nullptr));
        question.exec();
        // Comparing with the one accepting button makes Cancel, Escape and closing the box all
        // mean no.
        if (question.clickedButton() != open) {
            return false;
        }
        // Stored by value, as the list ends with this block while the choice is used below.
        chosen = editors.front();
    }

    // Passes the descriptor's path even when the caller gave the project's folder.
    const QStringList arguments = launcher::EditorRegistry::openProjectArguments(toQString(project->descriptorPath()));
    if (!startDetached(*chosen, arguments, std::nullopt)) {
        showPlainMessage(hub_, QMessageBox::Critical, tr("Cannot open project"),
                         tr("Orvane %1 could not be started (%2).").arg(chosen->version, chosen->executable));
        return false;
    }
    log::info("App", "opened '{}' in Orvane {}", project->name(), chosen->version.toStdString());
    // Recorded only after a successful start, so a failed one leaves the list as it was. The
    // refresh below then shows the new entry.
    context_.recentProjects().touch(project->descriptorPath(), project->name());
    context_.saveRecentProjects();
    if (hub_) {
        hub_->refresh();
    }
    return true;
}

void Application::joinSession()
{
    // The cast gives both branches a common type, as the two window classes are otherwise
    // unrelated pointers. With neither window open the dialog has no parent.
    QWidget* parent = editor_ ? static_cast<QWidget*>(editor_.data()) : hub_.data();
    collab::JoinSessionDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    if (!externalEditors_) {
        joinSessionAt(collab::formatAddress(dialog.address()), dialog.displayName(), dialog.password());
        return;
    }
    // The result can be dropped: each failure has already been shown or logged there.
    joinThroughEditor(collab::formatAddress(dialog.address()), dialog.displayName(), dialog.password());
}

bool Application::joinThroughEditor(const QString& address, const QString& displayName, const QString& password)
{
    const launcher::EditorRegistry registry(launcher::EditorInstaller::defaultInstallRoot());
    const std::vector<launcher::InstalledEditor> editors = registry.all();
    if (editors.empty()) {
        const QString missing = tr("Install an editor first - it is what joins the session.");
        log::warn("App", "{}", missing.toStdString());
        if (hub_) {
            hub_->showEditorsPage(missing);
        }
        return false;
    }
    const launcher::InstalledEditor& newest = editors.front();
    // Begins with a copy of the hub's own variables because the set replaces the child's whole
    // environment; the password alone would leave it without PATH or its display settings.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces any value inherited from the hub, even when the password is empty.
    environment.insert(QStringLiteral("ORVANE_SESSION_PASSWORD"), password);
    // Each value is an argument of its own, so a display name with spaces arrives in one piece.
    const QStringList arguments{QStringLiteral("--join"), address, QStringLiteral("--user"), displayName};
    if (!startDetached(newest, arguments, environment)) {
        showPlainMessage(hub_, QMessageBox::Warning, tr("Cannot Join Session"),
                         tr("Orvane %1 could not be started.").arg(newest.version));
        return false;
    }
    return true;
}

// Only computes the path and creates nothing. " My/Game: 2 " is trimmed and becomes "My_Game_ 2",
// and "../x" becomes "___x", so no dot or separator is left to lead out of the folder.
QString Application::sessionProjectFolder(const QString& projectName)
{
    QString safe = projectName.trimmed();
    for (QChar& c : safe) {
        // Letters of any script pass. A character outside the basic plane is two QChars, neither
        // of them a letter, and so becomes two underscores.
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u' ') {
            c = u'_';
        }
    }
    // Trimmed after the cut too: a cut can end the name in a space, which some file
    // systems and tools mishandle.
    safe = safe.trimmed().left(48).trimmed();
    // Reached only by an empty or blank name, since a refused character leaves an underscore
    // behind.
    if (safe.isEmpty()) {
        safe = QStringLiteral("Session");
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("Sessions/") + safe);
}

} // namespace orvane::app
