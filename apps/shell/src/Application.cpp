#include "Application.h"

#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/core/Log.h>
#include <orvane/player/PlayerWindow.h>
#include <orvane/project/Project.h>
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
    delete editor_.data();
    delete hub_.data();
    player_.reset();
}

void Application::takeSnapshotsAndMaybeQuit(const QString& prefix, bool quit)
{
    takeUiSnapshots(prefix);
    if (quit) {
        QCoreApplication::quit();
    }
}

void Application::refusePlay(const QString& message)
{
    QMessageBox::critical(nullptr, tr("Orvane Player"), message, QMessageBox::Ok);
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
