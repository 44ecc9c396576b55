/*
 * Builds the window's commands and the menus, tool bar and status bar that offer them, and carries
 * out some of those commands. Each command is registered once under an id and, where it belongs in
 * a menu, a group name; menus are then filled by group, while the tool bar and the viewport's key
 * handling look commands up by id. The actions therefore have to be registered before the menus
 * and the tool bar are built. The status bar is partly refreshed by a timer, and partly by the
 * title update that also runs on scene changes.
 */
#include <orvane/editor/EditorWindow.h>

#include <filesystem>
#include <initializer_list>
#include <tuple>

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
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/ElidedLabel.h>
#include <orvane/appcommon/FormPieces.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/ProjectSettingsDialog.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/collab/CollabPanel.h>
#include <orvane/core/ConfinedFolder.h>
#include <orvane/panels/CreateMenu.h>
#include <orvane/panels/EditorViewportClient.h>

#include "PanelTable.h"
#include "SceneAssets.h"
#include "SceneDocument.h"
#include "WindowActions.h"
#include "WindowLayout.h"

namespace orvane::editor {

namespace {

// How long a passing status bar message stays, in milliseconds.
constexpr int kWindowStatusMs = 4000;

// A name the user gave (the project's, the scene's) elides past a few dozen characters
// in the tool bar: a long one would push the buttons after it into the bar's overflow
// menu.
void capNameWidth(QLabel& label)
{
    constexpr int kNameCharacters = 24;
    // Polishing applies the style sheet's font first; otherwise the width would be computed from a
    // font the label does not end up using.
    label.ensurePolished();
    // The cap is in average characters, so a name of wide letters elides before 24: at an average
    // of 7 pixels the limit is 168.
    label.setMaximumWidth(label.fontMetrics().averageCharWidth() * kNameCharacters);
}

} // namespace

// Registers the window's own commands after those of its helper objects, which must all exist by
// now. The ids are used again as plain strings in buildToolbar and handleShortcut, and the menu
// groups in buildMenus, so renaming one here means renaming it there. Handlers run only when a
// command is used, so they may refer to parts of the window that are built later.
void EditorWindow::buildActions()
{
    actions_ = std::make_unique<WindowActions>(*this);
    WindowActions& actions = *actions_;
    playMode_->registerActions(actions);
    layout_->registerActions(actions);
    sceneAssets_->registerActions(actions);
    sceneDocument_->registerActions(actions);

    actions.add({.id = "project.settings",
                 .text = tr("Project Settings…"),
                 .icon = "settings",
                 .menu = "file.project",
                 .handler = [this] { openProjectSettings(); }});
    actions.add(
        {.id = "project.export", .text = tr("Export Game…"), .icon = "save", .menu = "file.project", .handler = [this] {
             exportGameDialog();
         }});
    // Follows the same steps as closeEvent: ask first, then stop the game, then save the layout.
    // The signal comes last, when nothing here is left to do, and the window does not close
    // itself.
    actions.add(
        {.id = "project.close", .text = tr("Close Project"), .icon = "back", .menu = "file.close", .handler = [this] {
             if (!confirmClosing()) {
                 return;
             }
             stop();
             layout_->saveLayout();
             emit closeProjectRequested();
         }});
    // Goes through close(), so closeEvent asks about unsaved work and can still refuse.
    actions.add({.id = "app.exit",
                 .text = tr("Exit"),
                 .keys = standardKey(QKeySequence::Quit),
                 .menu = "file.close",
                 .handler = [this] { close(); }});

    // The undo stack makes this action and keeps its text and enabled state in step with what can
    // be undone, so it is adopted rather than built like the others.
    actions.adopt(context_.undoStack().createUndoAction(this, tr("Undo")),
                  {.id = "edit.undo", .icon = "undo", .keys = standardKey(QKeySequence::Undo), .menu = "edit.history"});
    // No key is given here, because Redo may need two; they are set below.
    QAction* redo = actions.adopt(context_.undoStack().createRedoAction(this, tr("Redo")),
                                  {.id = "edit.redo", .icon = "redo", .menu = "edit.history"});
    // Where the platform's Redo is Ctrl+Y already (Windows), a second binding of the
    // same key would make it ambiguous, and it would do nothing.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo).mid(0, 1);
    // Only the platform's first Redo key was kept. If that is Ctrl+Shift+Z, the list grows to two
    // keys; if the platform has none, Ctrl+Y is the only one.
    if (!redoKeys.contains(QKeySequence(tr("Ctrl+Y")))) {
        redoKeys << QKeySequence(tr("Ctrl+Y"));
    }
    redo->setShortcuts(redoKeys);
    actions.add({.id = "edit.duplicate",
                 .text = tr("Duplicate"),
                 .keys = QKeySequence(tr("Ctrl+D")),
                 .menu = "edit.entities",
                 .handler = [this] { context_.duplicateSelected(); }});
    actions.add({.id = "edit.delete",
                 .text = tr("Delete"),
                 .icon = "trash",
                 .keys = standardKey(QKeySequence::Delete),
                 .menu = "edit.entities",
                 .handler = [this] { context_.deleteSelected(); }});
    actions.add({.id = "edit.frameSelection",
                 .text = tr("Frame Selection"),
                 .keys = QKeySequence(tr("F")),
                 .menu = "edit.frame",
                 .handler = [this] { viewportClient_->frameSelection(); }});
    // An application-wide shortcut also works while another window of the editor is active, such
    // as a panel floating on its own.
    actions.add({.id = "edit.quickOpen",
                 .text = tr("Go to File or Entity…"),
                 .icon = "open",
                 .keys = QKeySequence(tr("Ctrl+P")),
                 .menu = "edit.go",
                 .handler = [this] { showQuickOpen(); },
                 .shortcutContext = Qt::ApplicationShortcut});

    // The id begins with "view", but the group decides the place: "play.camera" puts it in the
    // Play menu.
    actions.add({.id = "view.sceneCamera",
                 .text = tr("Look Through Scene Camera"),
                 .icon = "camera",
                 .keys = QKeySequence(tr("F8")),
                 .menu = "play.camera",
                 .checkable = true,
                 .checked = true,
                 .toggled = [this](bool on) { viewportClient_->lookThroughSceneCamera = on; }});
    actions.add({.id = "view.grid",
                 .text = tr("Show Grid"),
                 .icon = "grid",
                 .keys = QKeySequence(tr("G")),
                 .menu = "view.show",
                 .checkable = true,
                 .checked = true,
                 .toggled = [this](bool on) { viewportClient_->showGrid = on; }});
    actions
        .add({.id = "view.sceneIcons",
              .text = tr("Show Scene Icons"),
              .icon = "light",
              .keys = QKeySequence(tr("Shift+G")),
              .menu = "view.show",
              .checkable = true,
              .checked = true,
              .toggled = [this](bool on) { viewportClient_->showSceneIcons = on; }})
        ->setToolTip(tr("Floating icons for lights, cameras, sounds and particle emitters (Shift+G)"));
    // V-Sync starts on unless the application's options set it explicitly.
    actions.add({.id = "view.vsync",
                 .text = tr("V-Sync"),
                 .menu = "view.show",
                 .checkable = true,
                 .checked = app_.options().vsync.value_or(true),
                 .toggled = [this](bool on) { viewport_->setVsync(on); }});

    actions.add({.id = "play.inputSettings", .text = tr("Input Settings…"), .menu = "play.game", .handler = [this] {
                     openInputSettings();
                 }});
    actions.add({.id = "play.clearSave", .text = tr("Clear Saved Game Data"), .menu = "play.game", .handler = [this] {
                     clearSavedGameData();
                 }});

    actions.add({.id = "help.controls", .text = tr("Viewport Controls"), .menu = "help", .handler = [this] {
                     showControls();
                 }});
    actions.add({.id = "help.about", .text = tr("About Orvane"), .menu = "help", .handler = [this] {
                     QMessageBox::about(
                         this, tr("About Orvane"),
                         tr("Orvane Engine 0.1.0-beta.3 (Release)<br>Qt %1<br>C++23 · Vulkan 1.3 renderer")
                             .arg(QString::fromLatin1(qVersion())));
                 }});

    // Tool bar and number keys only; one of them is always on.
    auto* gizmoModes = new QActionGroup(this);
    // Checking one mode unchecks the other two, whether it came from a tool bar button or from a
    // number key.
    gizmoModes->setExclusive(true);
    const std::tuple<const char*, QString, const char*, GizmoMode> gizmos[] = {
        {"gizmo.move", tr("Move (1)"), "move", GizmoMode::Move},
        {"gizmo.rotate", tr("Rotate (2)"), "rotate", GizmoMode::Rotate},
        {"gizmo.scale", tr("Scale (3)"), "scale", GizmoMode::Scale}};
    // The handler copies the mode, since the array is gone by the time a button is pressed. Move
    // is the one checked at the start.
    for (const auto& [id, text, icon, mode] : gizmos) {
        gizmoModes->addAction(actions.add({.id = id,
                                           .text = text,
                                           .icon = icon,
                                           .handler = [this, mode] { viewportClient_->gizmo().setMode(mode); },
                                           .checkable = true,
                                           .checked = mode == GizmoMode::Move}));
    }
}

// Fills the menu bar from the registered groups, in the order written here. It also needs the dock
// panels, whose show and hide entries go into View and Collaborate, so it runs after both the
// actions and the docks are made.
void EditorWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    const WindowActions& actions = *actions_;

    actions.fillMenu(*bar->addMenu(tr("&File")), {"file.scene", "file.assets", "file.project", "file.close"});
    actions.fillMenu(*bar->addMenu(tr("&Edit")),
                     {"edit.history", "edit.entities", "edit.frame", "edit.prefab", "edit.go"});

    QMenu* create = bar->addMenu(tr("&Create"));
    // The tool bar's create button is filled by the same call, so both places offer the same
    // entries.
    populateCreateMenu(*create, context_, false);

    QMenu* view = bar->addMenu(tr("&View"));
    // Each dock supplies its own action, whose check mark follows the panel even when it is closed
    // by its title bar.
    for (QDockWidget* dock : layout_->docks()) {
        view->addAction(dock->toggleViewAction());
    }
    view->addSeparator();
    actions.fillMenu(*view, {"view.show"});
    view->addSeparator();
    QMenu* mainArea = view->addMenu(app::theme::icon(QStringLiteral("scene")), tr("Main Area"));
    layout_->fillMainAreaMenu(*mainArea);
    actions.fillMenu(*view, {"view.scene"});
    view->addSeparator();
    actions.fillMenu(*view, {"view.layout"});

    actions.fillMenu(*bar->addMenu(tr("&Play")), {"play", "play.camera", "play.game"});
    actions.fillMenu(*bar->addMenu(tr("&Scripts")), {"scripts.make", "scripts.folder"});

    QMenu* collaborate = bar->addMenu(tr("&Collaborate"));
    actions.fillMenu(*collaborate, {"collaborate.session", "collaborate.leave"});
    collaborate->addSeparator();
    // This is the dock's own action and not a copy, so its check mark is right however the panel
    // was opened or closed.
    collaborate->addAction(layout_->dockOf(panels_->session)->toggleViewAction());

    actions.fillMenu(*bar->addMenu(tr("&Help")), {"help"});
}

// Lays the bar out from left to right: names, scene and edit commands, gizmo modes, view switches,
// the play buttons in the middle, and settings at the far end. Buttons made from actions share
// their enabled and checked state, so nothing here has to keep them up to date.
void EditorWindow::buildToolbar()
{
    QToolBar* bar = addToolBar(tr("Main"));
    // QMainWindow recognises a tool bar by its object name when it saves and restores its state,
    // so the name should stay the same between runs.
    bar->setObjectName(QStringLiteral("toolbar.main"));
    bar->setMovable(false);
    bar->setIconSize(QSize(18, 18));
    // The ids must already be registered, since the result of the lookup goes straight to the bar.
    const auto addActions = [this, bar](std::initializer_list<const char*> ids) {
        for (const char* id : ids) {
            bar->addAction(actions_->find(id));
        }
    };

    auto* logo = new QLabel(bar);
    // The size is in logical pixels; with the window's pixel ratio passed along, a ratio of 2
    // gives a sharp picture of 44 x 44 device pixels.
    QPixmap logoPixmap = app::theme::icon(QStringLiteral("logo")).pixmap(QSize(22, 22), devicePixelRatioF());
    logo->setPixmap(logoPixmap);
    logo->setContentsMargins(2, 0, 6, 0);
    bar->addWidget(logo);
    auto* projectName = new app::ElidedLabel(QString::fromStdString(project_.name()), Qt::ElideRight, bar);
    projectName->setObjectName(QStringLiteral("toolbarProject"));
    capNameWidth(*projectName);
    bar->addWidget(projectName);
    auto* chevron = new QLabel(QStringLiteral("›"), bar);
    chevron->setObjectName(QStringLiteral("toolbarChevron"));
    bar->addWidget(chevron);
    // Starts empty, as no scene is loaded yet; updateTitle writes the scene's name into it.
    sceneLabel_ = new app::ElidedLabel({}, Qt::ElideMiddle, bar);
    sceneLabel_->setObjectName(QStringLiteral("toolbarScene"));
    // updateTitle also relies on this cap: it fixes the label's minimum width to fit the name but
    // never beyond the maximum set here.
    capNameWidth(*sceneLabel_);
    bar->addWidget(sceneLabel_);

    bar->addSeparator();
    addActions({"scene.save", "edit.undo", "edit.redo"});
    auto* createButton = new QToolButton(bar);
    createButton->setIcon(app::theme::icon(QStringLiteral("plus")));
    createButton->setToolTip(tr("Create entity"));
    // The button has no action of its own, so a single press opens the menu at once.
    createButton->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership, so the button is made the menu's parent to have it deleted
    // along with it.
    auto* createMenu = new QMenu(createButton);
    populateCreateMenu(*createMenu, context_, false);
    createButton->setMenu(createMenu);
    bar->addWidget(createButton);
    bar->addSeparator();
    addActions({"gizmo.move", "gizmo.rotate", "gizmo.scale"});
    bar->addSeparator();
    addActions({"view.grid", "view.sceneCamera"});

    // This spacer and its twin after the play buttons share the free width equally. That centres
    // the buttons between the groups at either side, not exactly in the window.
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
        // The button takes its icon, tip and enabled state from the action, so the play commands
        // only need to update their actions.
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
    addActions({"project.settings"});
}

void EditorWindow::buildStatusBar()
{
    // The scene's path and the device's name may be long: they elide rather than
    // widen the window.
    statusLabel_ = new app::ElidedLabel({}, Qt::ElideMiddle, this);
    cameraSpeedLabel_ = new QLabel(this);
    fpsLabel_ = new QLabel(this);
    deviceLabel_ = new app::ElidedLabel({}, Qt::ElideRight, this);
    // These are appended in this order, after which the session chip and then the scene's path are
    // each inserted at place 0. The final order from the left is path, session, camera speed,
    // frame rate, device.
    for (QLabel* chip : {cameraSpeedLabel_, fpsLabel_, deviceLabel_}) {
        chip->setObjectName(QStringLiteral("statusChip"));
        statusBar()->addPermanentWidget(chip);
    }
    sessionLabel_ = new QLabel(this);
    sessionLabel_->setObjectName(QStringLiteral("sessionChip"));
    // Takes no room in the bar until something shows it.
    sessionLabel_->hide();
    statusBar()->insertPermanentWidget(0, sessionLabel_);
    // Messages are drawn left of the first permanent widget: the scene's path is one,
    // so a message never covers it and both stay readable. (A plain widget there is
    // hidden while a message shows, but not when the message came before the window
    // was shown, and the two were then drawn over each other.)
    statusLabel_->setObjectName(QStringLiteral("scenePath"));
    statusLabel_->setContentsMargins(6, 0, 0, 0);
    statusBar()->insertPermanentWidget(0, statusLabel_);

    // Camera speed and frame rate are polled four times a second instead of being updated with
    // each frame, which also keeps the figures readable.
    auto* timer = new QTimer(this);
    timer->setInterval(250);
    connect(timer, &QTimer::timeout, this, &EditorWindow::refreshStatus);
    timer->start();
    // Fills the labels now rather than after the first 250 ms.
    refreshStatus();
    // Gives the path label its first text. updateTitle uses liveSession_ without testing it, so
    // the sessions must be set up before the status bar is built.
    updateTitle();
}

void EditorWindow::refreshStatus()
{
    cameraSpeedLabel_->setText(tr("Camera speed %1 m/s").arg(viewportClient_->camera().speed(), 0, 'f', 1));
    // Before an interval has been measured it is not above zero, and dividing by it would be
    // meaningless, so the label keeps its text. An interval of 16.7 ms shows as 60 fps.
    if (viewport_ != nullptr && viewport_->frameIntervalMs() > 0.0) {
        fpsLabel_->setText(tr("%1 fps").arg(1000.0 / viewport_->frameIntervalMs(), 0, 'f', 0));
    }
}

// Receives the keys pressed in the viewport, through the client's onKeyPressed, and returns true
// when it used one. False means the key did nothing here, which matters for letters that also
// steer the camera. Where an action exists whose state counts, the key goes through that action so
// that buttons and menus stay in step.
bool EditorWindow::handleShortcut(int key, QFlags<Qt::KeyboardModifier> modifiers)
{
    // While the right button is held the user is looking around and flying, so no key may edit the
    // scene or change a mode.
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
        // D without Ctrl is a flying key and must not duplicate anything.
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
        actions_->find(shift ? "edit.redo" : "edit.undo")->trigger();
        return true;
    case Qt::Key_Y:
        if (!ctrl) {
            return false;
        }
        // Goes through the action like Ctrl+Z, so a disabled Redo does nothing; the key still
        // counts as used.
        actions_->find("edit.redo")->trigger();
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
        // Toggling the action runs its handler and updates the check marks together; setting the
        // client's flag directly would leave the tool bar button wrong.
        actions_->find(shift ? "view.sceneIcons" : "view.grid")->toggle();
        return true;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3: {
        if (ctrl) {
            return false;
        }
        const char* const modes[] = {"gizmo.move", "gizmo.rotate", "gizmo.scale"};
        // The number keys have consecutive codes, so Key_2 gives index 1, gizmo.rotate. The array
        // must keep the order of the keys.
        actions_->find(modes[key - Qt::Key_1])->trigger();
        return true;
    }
    case Qt::Key_Escape:
        // An empty id matches no entity, which clears the selection.
        context_.select(Uuid{});
        return true;
    default:
        return false;
    }
}

// The rows are written by hand and not derived from the actions, so a change to a key in
// buildActions or handleShortcut has to be repeated here.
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
    app::showControls(this, tr("Viewport Controls"), rows, staticMetaObject.className());
}

void EditorWindow::openProjectSettings()
{
    app::ProjectSettingsDialog dialog(project_, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The project's name may have changed in the dialog, so the recent list is updated and written
    // out, and the title is rebuilt from the new name.
    app_.recentProjects().touch(project_.descriptorFile(), project_.name());
    app_.saveRecentProjects();
    updateTitle();
}

void EditorWindow::clearSavedGameData()
{
    // What a game saved cannot be had back: the user says so first, and Cancel, the
    // default, Escape and the close button keep it.
    QMessageBox question(QMessageBox::Question, tr("Clear Saved Game Data"),
                         tr("Delete the game's saved data? It cannot be undone."), QMessageBox::Cancel, this);
    QPushButton* remove = question.addButton(tr("Delete"), QMessageBox::DestructiveRole);
    question.setDefaultButton(QMessageBox::Cancel);
    question.setEscapeButton(QMessageBox::Cancel);
    question.exec();
    // Compares the button itself, so every way of leaving the dialog other than pressing Delete
    // ends here with the save untouched.
    if (question.clickedButton() != remove) {
        return;
    }
    // A project from elsewhere may link its Saved folder anywhere: the save is removed
    // within the Saved folder opened from the project root without following links, so
    // a linked Saved folder, or one swapped for a link meanwhile, fails the removal
    // instead of deleting outside the project. A link at the file itself is removed,
    // not followed.
    const std::filesystem::path saved = project_.rootDir() / "Saved";
    // The folder is not created when missing: clearing a save should not leave an empty Saved
    // folder behind.
    const Result<fs::ConfinedFolder> folder = fs::ConfinedFolder::open(project_.rootDir(), "Saved", /*create=*/false);
    // A failure to open is carried over as the failure to remove, so both are judged and reported
    // by the same test below.
    const Result<void> removed = folder ? folder->remove("GameSave.json") : std::unexpected(folder.error());
    // No Saved folder, or no save in it: there was nothing to clear.
    std::error_code ignored;
    // Looks at the file if the folder could be opened, otherwise at the folder itself. The link is
    // not followed, so a Saved link that points nowhere still counts as present and its failure is
    // reported instead of passing for an empty project.
    const bool nothingThere =
        std::filesystem::symlink_status(folder ? saved / "GameSave.json" : saved, ignored).type() ==
        std::filesystem::file_type::not_found;
    // Three outcomes: a removed save and a save that never existed both reach the message below,
    // while one that exists but could not be removed is reported with its reason.
    if (!removed && !nothingThere) {
        app::showPlainMessage(this, QMessageBox::Warning, tr("Clear Saved Game Data"),
                              tr("Nothing was deleted: %1").arg(QString::fromStdString(removed.error().message)));
        return;
    }
    statusBar()->showMessage(tr("Saved game data cleared"), kWindowStatusMs);
}

} // namespace orvane::editor
