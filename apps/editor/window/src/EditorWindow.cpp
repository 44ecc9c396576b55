#include <orvane/core/DisplayText.h>
#include <orvane/editor/EditorWindow.h>

#include <algorithm>

#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/core/Log.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/panels/TimelinePanel.h>
#include <orvane/panels/ToolPanels.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/render/RenderContext.h>
#include <orvane/scene/Scene.h>
#include <orvane/widgets/FinishTyping.h>

#include "AssetPickers.h"
#include "ContentWatch.h"
#include "LiveSession.h"
#include "PanelTable.h"
#include "PlayMode.h"
#include "SceneAssets.h"
#include "SceneDocument.h"
#include "ScriptBuilds.h"
#include "WindowActions.h"
#include "WindowContext.h"
#include "WindowLayout.h"

namespace orvane::editor {
namespace {

constexpr QSize kDefaultSize(1600, 960);

} // namespace

EditorWindow::EditorWindow(app::AppContext& app, Project project, QWidget* parent)
    : QMainWindow(parent),
      app_(app),
      project_(std::move(project)),
      assets_(project_.rootDir()),
      panels_(std::make_unique<WindowPanels>())
{
    // The renderer is made on a worker while the window is built; what shows it is
    // filled in at the end (showRenderer).
    app_.prepareRenderer();
    viewportClient_ = std::make_unique<EditorViewportClient>(context_);
    viewportClient_->assets = &assets_;

    setWindowIcon(app::theme::icon(QStringLiteral("logo")));
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    // A screen smaller than the usual size (a laptop's) gets a window that fits it.
    const QScreen* place = screen();
    resize(place != nullptr ? kDefaultSize.boundedTo(place->availableSize()) : kDefaultSize);

    playMode_ = new PlayMode(topicContext(), {.editScene = [this] { return editScene_.get(); },
                                              .library = [this] { return scripts_->library(); },
                                              .input = [this] { return &viewport_->input(); },
                                              .beforePlay =
                                                  [this] {
                                                      panels_->timeline->setPreview(false);
                                                      layout_->showScene();
                                                  }});
    layout_ = new WindowLayout(*this);
    connect(playMode_, &PlayMode::stateChanged, this, &EditorWindow::updatePlayState);
    sceneAssets_ = new SceneAssets(topicContext(), [this] { return gameLibrary(); });
    pickers_ = new AssetPickers(*this, project_, assets_);
    sceneDocument_ = new SceneDocument(topicContext(), editScene_,
                                       {.sceneHeld = [this] { return inSession(); },
                                        .beforeReplace = [this] { stop(); },
                                        .beforeSave =
                                            [this] {
                                                panels_->timeline->setPreview(false);
                                                if (panels_->timeline->isDirty()) {
                                                    panels_->timeline->save();
                                                }
                                            },
                                        .changed = [this] { updateTitle(); }});
    viewportClient_->onKeyPressed = [this](int key, Qt::KeyboardModifiers modifiers) {
        return handleShortcut(key, modifiers);
    };

    buildActions();
    buildCentral();
    buildDocks();
    setUpSessions();
    setUpScripts();
    buildMenus();
    buildToolbar();
    buildStatusBar();
    layout_->restoreLayout();
    scripts_->start();

    connect(&context_, &EditorContext::dirtyChanged, this, [this] { updateTitle(); });
    // Whatever panel's field the user is typing in, the typing goes in before the scene
    // is taken as it is.
    connect(&context_, &EditorContext::finishingEdits, this, [this] { finishTypingIn(*this); });
    // The scene's name also changes with an undo step or a session's change, whatever
    // the dirty flag does.
    connect(&context_, &EditorContext::structureChanged, this, [this] { updateTitle(); });
    sceneDocument_->loadDefault();
    showRenderer();
    updatePlayState();
    log::info("Editor", "opened project '{}'", project_.name());
}

EditorWindow::~EditorWindow()
{
    // The session works on the edit scene, the editing model and the session panel.
    liveSession_->drop();
    // Panels hold the editing model and the scene by reference: they go first, while
    // both still exist.
    for (QDockWidget* dock : findChildren<QDockWidget*>()) {
        delete dock;
    }
    // The running game's behaviours may read the viewport's input as they go, and the
    // trace switch is the whole process's.
    stop();
    delete takeCentralWidget();
    viewport_ = nullptr;
}

// The device in the profiler and the status bar, or in the scene tab why there is no
// viewport: the first wait for the renderer, after everything else was built.
void EditorWindow::showRenderer()
{
    if (render::RenderContext* render = app_.renderContext()) {
        showProfilerDevice(*panels_->profiler, *render);
        deviceLabel_->setText(QString::fromStdString(render->caps().name));
    }
    if (viewport_->hasFailed()) {
        QTimer::singleShot(0, this, [this] { onRenderFailed(app_.rendererError()); });
    }
}

WindowContext EditorWindow::topicContext()
{
    return {*this, app_, project_, assets_, context_, *viewportClient_};
}

void EditorWindow::updateTitle()
{
    const QString sceneName = editScene_ ? QString::fromStdString(displayText(editScene_->name())) : tr("No scene");
    const bool dirty = context_.isDirty();
    setWindowTitle(
        tr("%1%2 — %3 — Orvane Editor")
            .arg(sceneName, dirty ? QStringLiteral("*") : QString(), QString::fromStdString(project_.name())));
    const QString marked = sceneName + QStringLiteral("  •");
    // Most updates (every change of the scene's structure) leave the name as it is.
    if (sceneLabel_ != nullptr && sceneLabel_->text() != (dirty ? marked : sceneName)) {
        // The label keeps the marked name's width, so the tool bar's buttons after it
        // stay where they are when the mark comes and goes.
        sceneLabel_->ensurePolished();
        sceneLabel_->setText(marked);
        sceneLabel_->setMinimumWidth(std::min(sceneLabel_->sizeHint().width(), sceneLabel_->maximumWidth()));
        sceneLabel_->setText(dirty ? marked : sceneName);
    }
    if (statusLabel_ != nullptr) {
        statusLabel_->setText(scenePath().isEmpty() ? tr("Unsaved scene")
                                                    : QString::fromStdString(displayText(
                                                          project_.relativePath(scenePath().toStdString()))));
    }
    liveSession_->showSceneName();
}

int EditorWindow::reloadChangedIn(const QString& folder)
{
    return content_->reloadChangedIn(folder);
}

QImage EditorWindow::renderPreview(const QString& path)
{
    return content_->renderPreview(path);
}

QStringList EditorWindow::watchedFolders() const
{
    return content_->watchedFolders();
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    if (!confirmClosing()) {
        event->ignore();
        return;
    }
    stop();
    layout_->saveLayout();
    event->accept();
}

} // namespace orvane::editor
