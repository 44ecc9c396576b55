#include "Application.h"

#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/core/Log.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/hub/HubWindow.h>
#include <orvane/player/PlayerWindow.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectRegistry.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>

#include "UiSnapshot.h"

namespace orvane::app {

Application::Application(AppContext& context) : QObject(nullptr), context_(context)
{
    if (const std::optional<UiSnapshotRequest> request = uiSnapshotRequest()) {
        QTimer::singleShot(request->delayMs, this, [this, prefix = request->prefix, quit = request->quit] {
            takeSnapshotsAndMaybeQuit(prefix, quit);
        });
    }
}

Application::~Application()
{
    // Windows that closed themselves are deleted first, while everything they use lives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QWidget>& retired : retired_) {
        delete retired.data();
    }
    delete editor_.data();
    delete hub_.data();
    player_.reset();
    // Quitting closes the windows, and closing the last one makes Qt post a quit of
    // its own besides the one that ended the loop. Left posted, it would end the next
    // event loop this process runs (a dialog's, say) the moment it starts.
    if (QThread::currentThread()->loopLevel() == 0) {
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
    }
}

editor::EditorWindow* Application::editor() const
{
    return editor_.data();
}

HubWindow* Application::hub() const
{
    return hub_.data();
}

void Application::afterEvents(std::function<void()> request)
{
    QTimer::singleShot(0, this, std::move(request));
}

void Application::showHub()
{
    if (!hub_) {
        hub_ = new HubWindow(context_, nullptr);
        hub_->setAttribute(Qt::WA_DeleteOnClose);
        connect(hub_, &HubWindow::openProjectRequested, this, [this](const QString& path) {
            afterEvents([this, path] {
                if (externalEditors_) {
                    launchExternalEditor(path);
                } else {
                    openEditor(path);
                }
            });
        });
        connect(hub_, &HubWindow::joinSessionRequested, this, [this] { afterEvents([this] { joinSession(); }); });
    }
    hub_->refresh();
    hub_->show();
    hub_->raise();
    hub_->activateWindow();
}

bool Application::openEditor(const QString& projectPath)
{
    Result<Project> project = Project::load(toPath(projectPath));
    if (!project) {
        log::error("App", "cannot open project: {}", project.error().message);
        showHub();
        showPlainMessage(hub_, QMessageBox::Critical, tr("Cannot open project"),
                         QString::fromStdString(project.error().message));
        return false;
    }
    // The window's renderer is made on a worker from here on, while the list is
    // written and the window is built.
    context_.prepareRenderer();
    context_.recentProjects().touch(project->descriptorPath(), project->name());
    context_.saveRecentProjects();

    auto* window = new editor::EditorWindow(context_, std::move(*project), nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &editor::EditorWindow::closeProjectRequested, this, &Application::closeEditor);
    connect(window, &editor::EditorWindow::joinSessionRequested, this,
            [this] { afterEvents([this] { joinSession(); }); });
    // A window tracked before stays open on its own; only the new one is tracked.
    editor_ = window;
    window->show();
    if (hub_) {
        hub_->close();
    }
    return true;
}

void Application::closeEditor()
{
    if (editor_) {
        editor_->hide();
        editor_->deleteLater();
        std::erase_if(retired_, [](const QPointer<QWidget>& retired) { return retired.isNull(); });
        retired_.emplace_back(editor_.data());
        editor_.clear();
    }
    showHub();
}

void Application::takeSnapshotsAndMaybeQuit(const QString& prefix, bool quit)
{
    takeUiSnapshots(prefix);
    if (quit) {
        // Quitting is no user's closing: nothing to ask and no session to keep.
        if (editor_) {
            editor_->leaveSession(QString());
            editor_->context().setDirty(false);
        }
        QCoreApplication::quit();
    }
}

void Application::refusePlay(const QString& message)
{
    showPlainMessage(nullptr, QMessageBox::Critical, tr("Orvane Player"), message);
}

bool Application::runPlayer(const QString& projectPath)
{
    Result<Project> project = Project::load(toPath(projectPath));
    if (!project) {
        refusePlay(QString::fromStdString(project.error().message));
        return false;
    }
    Result<std::unique_ptr<Scene>> scene = SceneSerializer::load(project->defaultScenePath());
    if (!scene) {
        refusePlay(QString::fromStdString(scene.error().message));
        return false;
    }
    // Without a renderer the window would open and stay empty: say why instead.
    if (context_.renderer() == nullptr) {
        refusePlay(context_.rendererError());
        return false;
    }
    player_.reset();
    player_ = std::make_unique<PlayerWindow>(context_, std::move(*project), std::move(*scene));
    connect(player_.get(), &PlayerWindow::closed, QCoreApplication::instance(), &QCoreApplication::quit,
            Qt::QueuedConnection);
    player_->show();
    return true;
}

} // namespace orvane::app
