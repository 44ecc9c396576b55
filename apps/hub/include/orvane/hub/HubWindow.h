#pragma once

// The hub's top-level window: a fixed sidebar (new project, join session, the four
// navigation buttons, the build footer) beside a stack of pages (Projects, Editors,
// Settings, About). Project folders and descriptors dropped onto it join the recent
// list. It never starts an editor itself: it asks its owner to open a project or to
// join a live session through its signals. Once, 1.5 s after it is first shown, it
// checks the release feed for a newer hub and offers it in a notice. GUI thread only.

#include <QString>
#include <QWidget>

#include <orvane/hub/Export.h>
#include <orvane/launcher/Fwd.h>
#include <orvane/launcher/ReleaseSource.h>

class QButtonGroup;
class QLabel;
class QListView;
class QStackedWidget;

namespace orvane::app {

class AppContext;
class EditorsPage;
class HeroBanner;
class ProjectDetailsPanel;
class ProjectFilterModel;
class ProjectListModel;

class ORVANE_HUB_API HubWindow : public QWidget {
    Q_OBJECT

public:
    // Page numbers of the page stack and of the navigation buttons.
    enum Page { ProjectsPage = 0, EditorsPageIndex = 1, SettingsPage = 2, AboutPage = 3 };

    // Over the build's release source (ReleaseSource::fromBuild()).
    explicit HubWindow(AppContext& context, QWidget* parent = nullptr);
    // Over another release source: its feed, key and install root serve the update
    // check and the Editors page, its web site the update notice.
    HubWindow(AppContext& context, launcher::ReleaseSource source, QWidget* parent = nullptr);

    // Reloads the project list, keeping the current project selected when it is still
    // listed, else selecting the first one; no project hides the details panel.
    void refresh();
    // Brings the window forward on the Editors page; a non-empty message is shown
    // there as an error.
    void showEditorsPage(const QString& message);
    // Adds the project whose descriptor (or folder holding one) is at `path` to the
    // recent list, saves the list and selects the project; a path that does not load
    // gets a "Not a Orvane project" warning and changes nothing.
    bool addExistingProject(const QString& path);
    // While held the banner is not rendered: on a CPU renderer the render holds this
    // thread for many seconds, which a join that is starting must not wait for.
    // Released, a render that came due meanwhile runs.
    void holdBanner(bool held);

signals:
    void openProjectRequested(const QString& descriptorPath);
    void joinSessionRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The first show schedules the banner render (60 ms) and the update check (1.5 s).
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSidebar();
    QWidget* buildProjectsPage();
    QWidget* buildAboutPage();
    // The graphics-device report, queried on the first visit of About only.
    void updateAbout();
    void updateEmptyState();
    // Renders the showcase template into the banner once; without a renderer the
    // drawn gradient stays.
    void renderHero();
    void checkForHubUpdate();
    void offerHubUpdate(const launcher::ReleaseManifest& manifest);

    void newProject();
    void openFromDisk();
    void openProjectSettings(const QString& descriptorPath);
    // Takes the project off the recent list; its files stay on disk.
    void removeFromList(const QString& descriptorPath);
    // Makes the project current when it is listed and not filtered out.
    void selectDescriptor(const QString& descriptorPath);
    void showContextMenu(const QPoint& pos);
    // Asks the desktop's file manager to show the folder.
    void revealFolder(const QString& folder);

    AppContext& context_;
    ProjectListModel* model_ = nullptr;
    ProjectFilterModel* filter_ = nullptr;
    QListView* list_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QStackedWidget* projectsStack_ = nullptr;
    HeroBanner* hero_ = nullptr;
    ProjectDetailsPanel* details_ = nullptr;
    QLabel* heroTitle_ = nullptr;
    QLabel* devicesLabel_ = nullptr;
    QLabel* countLabel_ = nullptr;
    bool devicesQueried_ = false;
    bool heroRenderScheduled_ = false;
    bool heroHeld_ = false;
    bool heroDue_ = false; // its render came while held
    bool updateCheckScheduled_ = false;
    EditorsPage* editorsPage_ = nullptr;
    QButtonGroup* navigation_ = nullptr;
    launcher::ReleaseSource source_;
};

} // namespace orvane::app
