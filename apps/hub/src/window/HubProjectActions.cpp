// What the hub window does with projects: add one from disk or by dropping it,
// create one, edit its settings, take it off the recent list, select it, and the
// cards' context menu. Every change of the recent list is saved at once and
// followed by a refresh of the grid.

#include <orvane/hub/HubWindow.h>

#include <QDesktopServices>
#include <QListView>
#include <QMenu>
#include <QUrl>

#include <orvane/appcommon/FileDialogs.h>
#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/ProjectSettingsDialog.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/hub/NewProjectDialog.h>
#include <orvane/hub/ProjectDetailsPanel.h>
#include <orvane/hub/ProjectFilterModel.h>
#include <orvane/hub/ProjectListModel.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectRegistry.h>

#include "HubText.h"

namespace orvane::app {
namespace {

// Records the project as just opened and gives back the path the list now holds
// for it. The file that was read, not one derived from the project's name: a
// descriptor may be named otherwise than its project, and a rename in the settings
// dialog keeps the file it edits.
QString recordRecent(ProjectRegistry& registry, const Project& project)
{
    registry.touch(project.descriptorFile(), project.name());
    // touch makes the entry strictly the newest, so it leads the list.
    return toQString(registry.entries().front().path);
}

} // namespace

bool HubWindow::addExistingProject(const QString& path)
{
    const Result<Project> project = Project::load(toPath(path));
    if (!project) {
        showPlainMessage(this, QMessageBox::Warning, tr("Not a Orvane project"),
                         QString::fromStdString(project.error().message));
        return false;
    }
    const QString descriptor = recordRecent(context_.recentProjects(), *project);
    context_.saveRecentProjects();
    refresh();
    selectDescriptor(descriptor);
    return true;
}

void HubWindow::newProject()
{
    NewProjectDialog dialog(context_, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QString created = dialog.createdDescriptor();
    if (const Result<Project> project = Project::load(toPath(created))) {
        const QString descriptor = recordRecent(context_.recentProjects(), *project);
        context_.saveRecentProjects();
        refresh();
        selectDescriptor(descriptor);
    }
    // Also when it cannot be read back: the owner's open reports why.
    emit openProjectRequested(created);
}

void HubWindow::openFromDisk()
{
    // The owner records the project when it opens it.
    const QString file = askOpenFile(this, tr("Open Orvane project"), QString(), tr("Orvane project (*.orvane)"));
    if (!file.isEmpty()) {
        emit openProjectRequested(file);
    }
}

void HubWindow::openProjectSettings(const QString& descriptorPath)
{
    Result<Project> project = Project::load(toPath(descriptorPath));
    if (!project) {
        showPlainMessage(this, QMessageBox::Critical, tr("Cannot load project"),
                         QString::fromStdString(project.error().message));
        return;
    }
    ProjectSettingsDialog dialog(*project, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    recordRecent(context_.recentProjects(), *project);
    context_.saveRecentProjects();
    refresh();
}

void HubWindow::removeFromList(const QString& descriptorPath)
{
    context_.recentProjects().remove(toPath(descriptorPath));
    context_.saveRecentProjects();
    // refresh then selects the first remaining card.
    list_->setCurrentIndex(QModelIndex());
    refresh();
}

void HubWindow::selectDescriptor(const QString& descriptorPath)
{
    const QModelIndex index = filter_->mapFromSource(model_->indexOf(descriptorPath));
    if (!index.isValid()) {
        return;
    }
    if (index == list_->currentIndex()) {
        details_->showProject(index); // no change of the current index to show it
    } else {
        list_->setCurrentIndex(index); // the details panel follows
    }
    list_->scrollTo(index);
}

void HubWindow::showContextMenu(const QPoint& pos)
{
    const QModelIndex index = list_->indexAt(pos);
    if (!index.isValid()) {
        return;
    }
    const QString descriptor = index.data(ProjectListModel::DescriptorPathRole).toString();
    const QString folder = index.data(ProjectListModel::FolderRole).toString();
    const bool exists = index.data(ProjectListModel::ExistsRole).toBool();

    QMenu menu(this);
    QAction* open = menu.addAction(theme::icon(QStringLiteral("open")), tr("Open"));
    QAction* reveal = menu.addAction(theme::icon(QStringLiteral("folder")), tr("Show in File Manager"));
    QAction* settings = menu.addAction(theme::icon(QStringLiteral("settings")), tr("Project Settings…"));
    menu.addSeparator();
    QAction* remove = menu.addAction(theme::icon(QStringLiteral("close")), tr("Remove from List"));
    for (QAction* action : {open, reveal, settings}) {
        action->setEnabled(exists);
    }

    const QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(pos));
    if (chosen == open) {
        emit openProjectRequested(descriptor);
    } else if (chosen == reveal) {
        revealFolder(folder);
    } else if (chosen == settings) {
        openProjectSettings(descriptor);
    } else if (chosen == remove) {
        removeFromList(descriptor);
    }
}

void HubWindow::revealFolder(const QString& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace orvane::app
