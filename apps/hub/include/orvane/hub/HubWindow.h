#pragma once

// The hub's top-level window: a fixed sidebar (new project, join session, the four
// navigation buttons, the build footer) beside a stack of pages (Projects, Editors,
// Settings, About). It never starts an editor itself: it asks its owner to open a
// project or to join a live session through its signals. GUI thread only.

#include <QWidget>

#include <orvane/hub/Export.h>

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

    explicit HubWindow(AppContext& context, QWidget* parent = nullptr);

    // Reloads the project list, keeping the current project selected when it is still
    // listed, else selecting the first one; no project hides the details panel.
    void refresh();
    // Brings the window forward on the Editors page; a non-empty message is shown
    // there as an error.
    void showEditorsPage(const QString& message);

signals:
    void openProjectRequested(const QString& descriptorPath);
    void joinSessionRequested();

private:
    QWidget* buildSidebar();
    QWidget* buildProjectsPage();
    QWidget* buildAboutPage();
    // The graphics-device report, queried on the first visit of About only.
    void updateAbout();
    void updateEmptyState();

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
    EditorsPage* editorsPage_ = nullptr;
    QButtonGroup* navigation_ = nullptr;
};

} // namespace orvane::app
