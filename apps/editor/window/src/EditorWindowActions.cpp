#include <orvane/editor/EditorWindow.h>

#include <filesystem>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/ProjectSettingsDialog.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/collab/CollabPanel.h>
#include <orvane/core/ProjectPath.h>
#include <orvane/panels/CreateMenu.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/render/RenderContext.h>
#include <orvane/rhi/GpuCapabilities.h>

#include "SceneAssets.h"
#include "WindowActions.h"

namespace orvane::editor {

namespace {

constexpr int kWindowStatusMs = 4000;

} // namespace

void EditorWindow::buildActions()
{
    actions_ = std::make_unique<WindowActions>(*this);
    playMode_->registerActions(*actions_);
    sceneAssets_->registerActions(*actions_);
    const auto standard = [](QKeySequence::StandardKey key) { return QKeySequence(key); };
    newSceneAction_ = makeWindowAction(this, tr("New Scene"), {}, standard(QKeySequence::New));
    openSceneAction_ = makeWindowAction(this, tr("Open Scene…"), QStringLiteral("open"), standard(QKeySequence::Open));
    saveSceneAction_ = makeWindowAction(this, tr("Save Scene"), QStringLiteral("save"), standard(QKeySequence::Save));
    saveSceneAction_->setShortcutContext(Qt::ApplicationShortcut);
    saveSceneAsAction_ = makeWindowAction(this, tr("Save Scene As…"), {}, standard(QKeySequence::SaveAs));
    projectSettingsAction_ = makeWindowAction(this, tr("Project Settings…"), QStringLiteral("settings"), {});
    exportGameAction_ = makeWindowAction(this, tr("Export Game…"), QStringLiteral("save"), {});
    closeProjectAction_ = makeWindowAction(this, tr("Close Project"), QStringLiteral("back"), {});
    exitAction_ = makeWindowAction(this, tr("Exit"), {}, standard(QKeySequence::Quit));

    undoAction_ = context_.undoStack().createUndoAction(this, tr("Undo"));
    undoAction_->setIcon(app::theme::icon(QStringLiteral("undo")));
    undoAction_->setShortcut(standard(QKeySequence::Undo));
    redoAction_ = context_.undoStack().createRedoAction(this, tr("Redo"));
    redoAction_->setIcon(app::theme::icon(QStringLiteral("redo")));
    // Where the platform's Redo is Ctrl+Y already (Windows), a second binding of the
    // same key would make it ambiguous, and it would do nothing.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo).mid(0, 1);
    if (!redoKeys.contains(QKeySequence(tr("Ctrl+Y")))) {
        redoKeys << QKeySequence(tr("Ctrl+Y"));
    }
    redoAction_->setShortcuts(redoKeys);

    duplicateAction_ = makeWindowAction(this, tr("Duplicate"), {}, QKeySequence(tr("Ctrl+D")));
    deleteAction_ = makeWindowAction(this, tr("Delete"), QStringLiteral("trash"), standard(QKeySequence::Delete));
    frameSelectionAction_ = makeWindowAction(this, tr("Frame Selection"), {}, QKeySequence(tr("F")));
    sceneCameraAction_ =
        makeWindowAction(this, tr("Look Through Scene Camera"), QStringLiteral("camera"), QKeySequence(tr("F8")));
    gridAction_ = makeWindowAction(this, tr("Show Grid"), QStringLiteral("grid"), QKeySequence(tr("G")));
    sceneIconsAction_ =
        makeWindowAction(this, tr("Show Scene Icons"), QStringLiteral("light"), QKeySequence(tr("Shift+G")));
    sceneIconsAction_->setToolTip(tr("Floating icons for lights, cameras, sounds and particle emitters (Shift+G)"));
    for (QAction* action : {sceneCameraAction_, gridAction_, sceneIconsAction_}) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    vsyncAction_ = makeWindowAction(this, tr("V-Sync"), {}, {});
    vsyncAction_->setCheckable(true);
    vsyncAction_->setChecked(app_.options().vsync.value_or(true));
    resetLayoutAction_ = makeWindowAction(this, tr("Reset Layout"), {}, {});
    newBehaviourAction_ = makeWindowAction(this, tr("New Behaviour…"), QStringLiteral("plus"), {});
    buildScriptsAction_ = makeWindowAction(this, tr("Build Scripts"), {}, QKeySequence(tr("Ctrl+B")));
    openScriptsFolderAction_ = makeWindowAction(this, tr("Open Scripts Folder"), QStringLiteral("folder"), {});

    moveAction_ = makeWindowAction(this, tr("Move (1)"), QStringLiteral("move"), {});
    rotateAction_ = makeWindowAction(this, tr("Rotate (2)"), QStringLiteral("rotate"), {});
    scaleAction_ = makeWindowAction(this, tr("Scale (3)"), QStringLiteral("scale"), {});
    gizmoGroup_ = new QActionGroup(this);
    gizmoGroup_->setExclusive(true);
    const std::pair<QAction*, GizmoMode> gizmoModes[] = {
        {moveAction_, GizmoMode::Move}, {rotateAction_, GizmoMode::Rotate}, {scaleAction_, GizmoMode::Scale}};
    for (const auto& [action, mode] : gizmoModes) {
        action->setCheckable(true);
        gizmoGroup_->addAction(action);
        connect(action, &QAction::triggered, this, [this, mode] { viewportClient_->gizmo().setMode(mode); });
    }
    moveAction_->setChecked(true);

    connect(newSceneAction_, &QAction::triggered, this, &EditorWindow::newScene);
    connect(openSceneAction_, &QAction::triggered, this, &EditorWindow::openSceneDialog);
    connect(saveSceneAction_, &QAction::triggered, this, &EditorWindow::saveScene);
    connect(saveSceneAsAction_, &QAction::triggered, this, &EditorWindow::saveSceneAs);
    connect(closeProjectAction_, &QAction::triggered, this, [this] {
        if (!confirmLeaving()) {
            return;
        }
        leaveSession(QString());
        stop();
        saveLayout();
        emit closeProjectRequested();
    });
    connect(resetLayoutAction_, &QAction::triggered, this, &EditorWindow::resetLayout);
    connect(projectSettingsAction_, &QAction::triggered, this, &EditorWindow::openProjectSettings);
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);
    connect(duplicateAction_, &QAction::triggered, &context_, &EditorContext::duplicateSelected);
    connect(deleteAction_, &QAction::triggered, &context_, &EditorContext::deleteSelected);
    connect(frameSelectionAction_, &QAction::triggered, this, [this] { viewportClient_->frameSelection(); });
    connect(sceneCameraAction_, &QAction::toggled, this,
            [this](bool on) { viewportClient_->lookThroughSceneCamera = on; });
    connect(gridAction_, &QAction::toggled, this, [this](bool on) { viewportClient_->showGrid = on; });
    connect(sceneIconsAction_, &QAction::toggled, this, [this](bool on) { viewportClient_->showSceneIcons = on; });

    connect(exportGameAction_, &QAction::triggered, this, &EditorWindow::exportGameDialog);
    connect(newBehaviourAction_, &QAction::triggered, this, &EditorWindow::newBehaviour);
    connect(buildScriptsAction_, &QAction::triggered, this, &EditorWindow::buildScripts);
    connect(openScriptsFolderAction_, &QAction::triggered, this, &EditorWindow::openScriptsFolder);
}

void EditorWindow::buildMenus()
{
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(tr("&File"));
    file->addActions({newSceneAction_, openSceneAction_, saveSceneAction_, saveSceneAsAction_});
    file->addSeparator();
    file->addActions(actions_->inMenu("file.assets"));
    file->addSeparator();
    file->addActions({projectSettingsAction_, exportGameAction_});
    file->addSeparator();
    file->addActions({closeProjectAction_, exitAction_});

    QMenu* edit = bar->addMenu(tr("&Edit"));
    edit->addActions({undoAction_, redoAction_});
    edit->addSeparator();
    edit->addActions({duplicateAction_, deleteAction_});
    edit->addSeparator();
    edit->addAction(frameSelectionAction_);
    edit->addSeparator();
    edit->addActions(actions_->inMenu("edit.prefab"));
    edit->addSeparator();
    QAction* quickOpen = edit->addAction(app::theme::icon(QStringLiteral("open")), tr("Go to File or Entity…"));
    quickOpen->setShortcut(QKeySequence(tr("Ctrl+P")));
    quickOpen->setShortcutContext(Qt::ApplicationShortcut);
    connect(quickOpen, &QAction::triggered, this, &EditorWindow::showQuickOpen);

    QMenu* create = bar->addMenu(tr("&Create"));
    populateCreateMenu(*create, context_, false);

    QMenu* view = bar->addMenu(tr("&View"));
    for (QDockWidget* dock : docks_) {
        view->addAction(dock->toggleViewAction());
    }
    view->addSeparator();
    view->addActions({gridAction_, sceneIconsAction_, vsyncAction_});
    view->addSeparator();
    QMenu* mainArea = view->addMenu(app::theme::icon(QStringLiteral("scene")), tr("Main Area"));
    buildMainAreaMenu(*mainArea);
    QAction* showSceneAction = view->addAction(tr("Show Scene"));
    showSceneAction->setShortcut(QKeySequence(tr("Ctrl+1")));
    connect(showSceneAction, &QAction::triggered, this, &EditorWindow::showScene);
    view->addSeparator();
    view->addAction(resetLayoutAction_);

    QMenu* play = bar->addMenu(tr("&Play"));
    play->addActions(actions_->inMenu("play"));
    play->addSeparator();
    play->addAction(sceneCameraAction_);
    play->addSeparator();
    QAction* inputSettings = play->addAction(tr("Input Settings…"));
    connect(inputSettings, &QAction::triggered, this, &EditorWindow::openInputSettings);
    QAction* clearSave = play->addAction(tr("Clear Saved Game Data"));
    connect(clearSave, &QAction::triggered, this, &EditorWindow::clearSavedGameData);

    QMenu* scripts = bar->addMenu(tr("&Scripts"));
    scripts->addActions({newBehaviourAction_, buildScriptsAction_});
    scripts->addSeparator();
    scripts->addAction(openScriptsFolderAction_);

    QMenu* collaborate = bar->addMenu(tr("&Collaborate"));
    collaborate->addActions({actions_->find("session.host"), actions_->find("session.join")});
    collaborate->addSeparator();
    collaborate->addAction(actions_->find("session.leave"));
    collaborate->addSeparator();
    collaborate->addAction(dockOf(collabPanel_)->toggleViewAction());

    QMenu* help = bar->addMenu(tr("&Help"));
    connect(help->addAction(tr("Viewport Controls")), &QAction::triggered, this, &EditorWindow::showControls);
    connect(help->addAction(tr("About Orvane")), &QAction::triggered, this, [this] {
        QMessageBox::about(this, tr("About Orvane"),
                           tr("Orvane Engine 0.1.0-beta.3 (Release)<br>Qt %1<br>C++23 · Vulkan 1.3 renderer")
                               .arg(QString::fromLatin1(qVersion())));
    });
}

void EditorWindow::buildToolbar()
{
    QToolBar* bar = addToolBar(tr("Main"));
    bar->setObjectName(QStringLiteral("toolbar.main"));
    bar->setMovable(false);
    bar->setIconSize(QSize(18, 18));

    auto* logo = new QLabel(bar);
    QPixmap logoPixmap = app::theme::icon(QStringLiteral("logo")).pixmap(QSize(22, 22), devicePixelRatioF());
    logo->setPixmap(logoPixmap);
    logo->setContentsMargins(2, 0, 6, 0);
    bar->addWidget(logo);
    auto* projectName = new QLabel(QString::fromStdString(project_.name()), bar);
    projectName->setObjectName(QStringLiteral("toolbarProject"));
    bar->addWidget(projectName);
    auto* chevron = new QLabel(QStringLiteral("›"), bar);
    chevron->setObjectName(QStringLiteral("toolbarChevron"));
    bar->addWidget(chevron);
    sceneLabel_ = new QLabel(bar);
    sceneLabel_->setObjectName(QStringLiteral("toolbarScene"));
    bar->addWidget(sceneLabel_);

    bar->addSeparator();
    bar->addActions({saveSceneAction_, undoAction_, redoAction_});
    auto* createButton = new QToolButton(bar);
    createButton->setIcon(app::theme::icon(QStringLiteral("plus")));
    createButton->setToolTip(tr("Create entity"));
    createButton->setPopupMode(QToolButton::InstantPopup);
    auto* createMenu = new QMenu(createButton);
    populateCreateMenu(*createMenu, context_, false);
    createButton->setMenu(createMenu);
    bar->addWidget(createButton);
    bar->addSeparator();
    bar->addActions({moveAction_, rotateAction_, scaleAction_});
    bar->addSeparator();
    bar->addActions({gridAction_, sceneCameraAction_});

    auto* spacerLeft = new QWidget(bar);
    spacerLeft->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacerLeft);
    auto* pill = new QFrame(bar);
    pill->setObjectName(QStringLiteral("playPill"));
    auto* pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(3, 3, 3, 3);
    pillLayout->setSpacing(2);
    for (const char* id : {"play.play", "play.pause", "play.stop"}) {
        QAction* action = actions_->find(id);
        auto* button = new QToolButton(pill);
        button->setDefaultAction(action);
        button->setIconSize(QSize(16, 16));
        pillLayout->addWidget(button);
    }
    bar->addWidget(pill);
    playStateLabel_ = new QLabel(bar);
    playStateLabel_->setObjectName(QStringLiteral("playState"));
    playStateLabel_->setContentsMargins(4, 0, 0, 0);
    bar->addWidget(playStateLabel_);
    auto* spacerRight = new QWidget(bar);
    spacerRight->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacerRight);
    bar->addAction(projectSettingsAction_);
}

void EditorWindow::buildStatusBar()
{
    statusLabel_ = new QLabel(this);
    cameraSpeedLabel_ = new QLabel(this);
    fpsLabel_ = new QLabel(this);
    deviceLabel_ = new QLabel(this);
    for (QLabel* chip : {cameraSpeedLabel_, fpsLabel_, deviceLabel_}) {
        chip->setObjectName(QStringLiteral("statusChip"));
        statusBar()->addPermanentWidget(chip);
    }
    sessionLabel_ = new QLabel(this);
    sessionLabel_->setObjectName(QStringLiteral("sessionChip"));
    sessionLabel_->hide();
    statusBar()->insertPermanentWidget(0, sessionLabel_);
    statusLabel_->setContentsMargins(6, 0, 0, 0);
    statusBar()->addWidget(statusLabel_);
    if (render::RenderContext* render = app_.renderContext()) {
        deviceLabel_->setText(QString::fromStdString(render->caps().name));
    }

    auto* timer = new QTimer(this);
    timer->setInterval(250);
    connect(timer, &QTimer::timeout, this, &EditorWindow::refreshStatus);
    timer->start();
    refreshStatus();
    updateTitle();
}

void EditorWindow::refreshStatus()
{
    cameraSpeedLabel_->setText(tr("Camera speed %1 m/s").arg(viewportClient_->camera().speed(), 0, 'f', 1));
    if (viewport_ != nullptr && viewport_->frameIntervalMs() > 0.0) {
        fpsLabel_->setText(tr("%1 fps").arg(1000.0 / viewport_->frameIntervalMs(), 0, 'f', 0));
    }
}

bool EditorWindow::handleShortcut(int key, QFlags<Qt::KeyboardModifier> modifiers)
{
    if (QGuiApplication::mouseButtons().testFlag(Qt::RightButton)) {
        return false;
    }
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    switch (key) {
    case Qt::Key_Delete:
        context_.deleteSelected();
        return true;
    case Qt::Key_D:
        if (!ctrl) {
            return false;
        }
        context_.duplicateSelected();
        return true;
    case Qt::Key_Z:
        if (!ctrl) {
            return false;
        }
        // Through the actions: they are disabled while the game runs.
        (shift ? redoAction_ : undoAction_)->trigger();
        return true;
    case Qt::Key_Y:
        if (!ctrl) {
            return false;
        }
        redoAction_->trigger();
        return true;
    case Qt::Key_F:
        if (ctrl) {
            return false;
        }
        viewportClient_->frameSelection();
        return true;
    case Qt::Key_G:
        if (ctrl) {
            return false;
        }
        (shift ? sceneIconsAction_ : gridAction_)->toggle();
        return true;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3: {
        if (ctrl) {
            return false;
        }
        QAction* const modes[] = {moveAction_, rotateAction_, scaleAction_};
        modes[key - Qt::Key_1]->trigger();
        return true;
    }
    case Qt::Key_Escape:
        context_.select(Uuid{});
        return true;
    default:
        return false;
    }
}

void EditorWindow::showControls()
{
    static const std::pair<const char*, const char*> rows[] = {
        {"W A S D / arrows", "Fly (mouse over or click the viewport)"},
        {"Q / E", "Down / up"},
        {"Shift", "Move faster"},
        {"Right mouse + drag", "Look around"},
        {"Right mouse + wheel", "Change fly speed"},
        {"Middle mouse + drag", "Pan"},
        {"Wheel", "Dolly"},
        {"Left click", "Select"},
        {"1 / 2 / 3", "Move / rotate / scale gizmo (Ctrl snaps)"},
        {"Esc", "Clear selection"},
        {"F", "Frame selection"},
        {"G", "Toggle grid"},
        {"Ctrl+Z / Ctrl+Shift+Z", "Undo / redo"},
        {"F5 / F6 / Shift+F5", "Play / Pause / Stop"},
        {"F8", "Toggle scene camera in play mode"},
    };
    QString text = QStringLiteral("<table cellspacing='6'>");
    for (const auto& [keys, description] : rows) {
        text += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(tr(keys), tr(description));
    }
    text += QStringLiteral("</table>");
    QMessageBox::information(this, tr("Viewport Controls"), text, QMessageBox::Ok, QMessageBox::NoButton);
}

void EditorWindow::openProjectSettings()
{
    app::ProjectSettingsDialog dialog(project_, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    app_.recentProjects().touch(project_.descriptorFile(), project_.name());
    app_.saveRecentProjects();
    updateTitle();
}

void EditorWindow::clearSavedGameData()
{
    const std::filesystem::path saved = project_.rootDir() / "Saved";
    // A project from elsewhere may link its Saved folder anywhere: the deletion stays
    // inside the project. A link at the file itself is removed, not followed.
    if (!staysInside(saved, project_.rootDir())) {
        QMessageBox::warning(this, tr("Clear Saved Game Data"),
                             tr("The Saved folder leads outside the project; nothing was deleted."));
        return;
    }
    const std::filesystem::path file = saved / "GameSave.json";
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error) {
        QMessageBox::warning(
            this, tr("Clear Saved Game Data"),
            tr("Cannot delete %1: %2").arg(app::toQString(file), QString::fromStdString(error.message())));
        return;
    }
    statusBar()->showMessage(tr("Saved game data cleared"), kWindowStatusMs);
}

} // namespace orvane::editor
