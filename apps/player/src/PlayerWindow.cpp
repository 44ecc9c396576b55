/*
 * Drives a game through the callbacks of its viewport. viewportTick() takes menu requests,
 * advances the run and then either draws the menu or moves the camera and the listener;
 * viewportScene(), viewportCamera() and viewportSettings() then tell the renderer what to draw
 * from that state. The menu and F11 both edit settings_, and both make a change take effect
 * through applySettings() and keep it through saveSettings(). The constructor builds the viewport
 * before the run, which reads the viewport's input, and the window stays hidden until show().
 */
#include <orvane/player/PlayerWindow.h>

#include <utility>

#include <QEvent>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>

#include <glm/vec2.hpp>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/PlainText.h>
#include <orvane/appcommon/ScriptBuilder.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/core/Log.h>
#include <orvane/runtime/AudioWorld.h>
#include <orvane/runtime/GameRun.h>
#include <orvane/runtime/Localization.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Scene.h>
#include <orvane/script/ScriptModule.h>

namespace orvane::app {
namespace {

constexpr auto kPlayerCategory = "Player";
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;
// Needed only because sceneCameraView() asks for an aspect; the constructor uses nothing but the
// position of that view.
constexpr float kStartAspect = 16.0f / 9.0f;

// Medium quality: a shorter, coarser sun shadow and no ambient occlusion.
constexpr float kMediumShadowDistance = 35.0f;
constexpr std::uint32_t kMediumShadowResolution = 1024;

std::filesystem::path gameSaveFolder(const std::string& projectName)
{
    return toPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) / "OrvaneGames" / projectName;
}

} // namespace

// assets_ reads project_, which works because project_ is declared before it in the class. The
// `project` parameter is moved from by then, so the body must use project_.
PlayerWindow::PlayerWindow(AppContext& context, Project project, std::unique_ptr<Scene> scene)
    : QObject(nullptr),
      context_(context),
      project_(std::move(project)),
      assets_(project_.rootDir()),
      actions_(InputActions::defaults())
{
    saveFolder_ = gameSaveFolder(project_.name());
    settingsPath_ = saveFolder_ / "settings.json";
    settings_ = GameSettings::load(settingsPath_);

    // Comes before run_, which is given a pointer to this viewport's input. viewportTick() uses
    // run_ unchecked, so no frame may arrive before the constructor is done.
    viewport_ = std::make_unique<VulkanViewport>(context_, *this);
    viewport_->setTitle(QStringLiteral("%1 \u2014 Orvane Player").arg(QString::fromStdString(project_.name())));
    viewport_->setIcon(theme::icon(QStringLiteral("logo")));
    viewport_->resize(kWindowWidth, kWindowHeight);
    viewport_->installEventFilter(this);

    run_ = std::make_unique<GameRun>(std::move(scene), GameRun::Setup{.projectRoot = project_.rootDir(),
                                                                      .saveRoot = saveFolder_,
                                                                      .saveFile = "save.json",
                                                                      .library = loadGameLibrary(),
                                                                      .input = &viewport_->input(),
                                                                      .logCategory = kPlayerCategory});
    // Offers the saved language along with the system locale in Qt's form, such as "de_DE".
    // settings_ therefore has to be loaded by now.
    run_->simulation().localization().chooseLanguage(settings_.language, QLocale::system().name().toStdString());

    // The free-fly camera starts at the position of the scene's view, so the first F8 does not
    // throw the player to a distant spot.
    flyCamera_.setPosition(sceneCameraView(run_->scene(), kStartAspect).position);
    useFlyCamera_ = !sceneHasCamera();

    // Queued: the box runs from the event loop, not inside the frame that failed.
    connect(viewport_.get(), &VulkanViewport::renderFailed, this, &PlayerWindow::showRenderFailure,
            Qt::QueuedConnection);
}

PlayerWindow::~PlayerWindow()
{
    // Left to member order, settings_, menu_ and menuCanvas_, which are declared later, would be
    // destroyed before the viewport whose frames read them.
    viewport_.reset();
}

// Only a library that is already built is played; the player never builds one.
std::shared_ptr<ScriptModule> PlayerWindow::loadGameLibrary() const
{
    const ScriptBuilder builder(toQString(project_.rootDir()));
    const std::filesystem::path library = toPath(builder.libraryPath());
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be examined counts as having no
    // library. A project without one is normal and not logged, unlike a library that fails to
    // load.
    if (!std::filesystem::is_regular_file(library, error)) {
        return nullptr;
    }
    auto loaded = ScriptModule::load(library, toPath(builder.loadDir()));
    if (!loaded) {
        log::error(kPlayerCategory, "{}", loaded.error().message);
        return nullptr;
    }
    return std::move(*loaded);
}

Simulation& PlayerWindow::simulation()
{
    return run_->simulation();
}

void PlayerWindow::showRenderFailure(const QString& message)
{
    showPlainMessage(nullptr, QMessageBox::Critical, tr("Orvane Player"), message);
    // Raises the close event that eventFilter() turns into closed(), so a render failure, the
    // menu's Quit and the user's own closing reach the owner in the same way.
    viewport_->close();
}

void PlayerWindow::show()
{
    // Comes before the window is visible, so that it first appears in its saved state.
    applySettings();
    // Not QWindow::show(): it shows the window in its normal state and would undo a
    // saved full screen.
    viewport_->setVisible(true);
    log::info(kPlayerCategory, "running '{}' ({} entities)", project_.name(), run_->scene().entityCount());
}

bool PlayerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport_.get() && event->type() == QEvent::Close) {
        emit closed();
    }
    // The close event is only observed; passing it on lets the window close as usual.
    return QObject::eventFilter(watched, event);
}

bool PlayerWindow::sceneHasCamera() const
{
    return run_->scene().primaryCamera() != nullEntity;
}

void PlayerWindow::viewportTick(float dt, const InputState& input, bool /*active*/)
{
    // 0 means no request, 2 opens the menu on its settings, and any other value just opens it. It
    // is taken while the menu is open too, and then ignored. Opening comes before frame() below,
    // so the run is already paused for this tick.
    const int request = run_->simulation().takeGameMenuRequest();
    if (request != 0 && !menu_.isOpen()) {
        openMenu();
        if (request == 2) {
            menu_.openSettings();
        }
    }
    // The game stands still under the menu (the run is paused while it is open).
    const float ratio = static_cast<float>(viewport_->devicePixelRatio());
    // The window size is in logical units: a width of 1280 at a ratio of 1.5 gives 1920 pixels.
    const glm::vec2 pixels(static_cast<float>(viewport_->width()) * ratio,
                           static_cast<float>(viewport_->height()) * ratio);
    if (run_->frame(dt, pixels, ratio)) {
        // A behaviour switched scenes; the new one may have no camera of its own.
        useFlyCamera_ = !sceneHasCamera();
    }
    // Leaves before the camera and listener updates, so both stay put while keys and mouse work
    // the menu.
    if (menu_.isOpen()) {
        tickMenu(input);
        return;
    }
    if (useFlyCamera_) {
        flyCamera_.update(input, dt);
    }
    // Finding the scene's camera walks the whole hierarchy: only for a listener to place.
    if (run_->simulation().audio() != nullptr) {
        run_->placeListener(viewportCamera(1.0f).view);
    }
}

void PlayerWindow::tickMenu(const InputState& input)
{
    // The game's last HUD stays visible under the menu.
    menuCanvas_ = run_->simulation().hud();
    actions_.beginStep(&input);
    const GameUi::Navigation navigation{actions_.pressed("Up"), actions_.pressed("Down"), actions_.pressed("Left"),
                                        actions_.pressed("Right"), actions_.pressed("Submit")};
    // The canvas was copied afresh from the game's HUD above, so menu drawings do not pile up from
    // tick to tick and the HUD itself stays as the game left it.
    ui_.beginStep(&input, &menuCanvas_, navigation);
    bool changed = false;
    // Edits settings_ in place and reports that through `changed`. Changes are applied and saved
    // before the action is handled, so one made in the same tick as Quit is kept.
    const GameMenu::Action action = menu_.draw(ui_, menuCanvas_, settings_, run_->simulation().localization(), changed);
    if (changed) {
        applySettings();
        saveSettings();
    }
    if (action == GameMenu::Action::Resume) {
        closeMenu();
    } else if (action == GameMenu::Action::Quit) {
        viewport_->close();
    }
}

const Scene* PlayerWindow::viewportScene() const
{
    return &run_->scene();
}

CameraView PlayerWindow::viewportCamera(float aspect) const
{
    return useFlyCamera_ ? flyCamera_.view(aspect) : sceneCameraView(run_->scene(), aspect);
}

render::RenderSettings PlayerWindow::viewportSettings() const
{
    render::RenderSettings settings;
    settings.assets = const_cast<AssetLibrary*>(&assets_); // the renderer loads into the library's cache
    settings.hud = menu_.isOpen() ? &menuCanvas_ : &run_->simulation().hud();
    settings.debugDraw = debugDraw_ ? &run_->simulation().debugDraw() : nullptr;
    // 0 and below is low quality, 1 is medium, and anything higher keeps the renderer's defaults.
    if (settings_.quality <= 0) {
        settings.shadows = false;
        settings.bloom = false;
        settings.ssao = false;
    } else if (settings_.quality == 1) {
        settings.shadowDistance = kMediumShadowDistance;
        settings.shadowResolution = kMediumShadowResolution;
        settings.ssao = false;
    }
    return settings;
}

bool PlayerWindow::viewportKeyPressed(int key, Qt::KeyboardModifiers /*modifiers*/)
{
    switch (key) {
    case Qt::Key_Escape:
        if (menu_.isOpen()) {
            // The menu decides what Escape means: it closes only when back() answers Resume, and
            // the key is used up either way.
            if (menu_.back() == GameMenu::Action::Resume) {
                closeMenu();
            }
            return true;
        }
        // A game with behaviours handles Escape itself and asks for the menu.
        if (run_->simulation().scriptInstances() > 0) {
            return false;
        }
        openMenu();
        return true;
    case Qt::Key_F3:
        debugDraw_ = !debugDraw_;
        return true;
    case Qt::Key_F8:
        // From the scene's camera this switches to free-fly. From free-fly it switches back only
        // if the scene has a camera; otherwise it stays, since there is nothing to switch to.
        useFlyCamera_ = !(useFlyCamera_ && sceneHasCamera());
        return true;
    case Qt::Key_F11:
        settings_.fullscreen = !settings_.fullscreen;
        applySettings();
        saveSettings();
        return true;
    default:
        return false;
    }
}

void PlayerWindow::applySettings()
{
    // Null when the game runs without sound.
    if (AudioWorld* audio = run_->simulation().audio()) {
        audio->setMasterVolume(settings_.masterVolume);
    }
    // Starts from the current states and changes just the full-screen flag, so a maximised window
    // keeps that state.
    Qt::WindowStates states = viewport_->windowStates();
    states.setFlag(Qt::WindowFullScreen, settings_.fullscreen);
    viewport_->setWindowStates(states);
    viewport_->setVsync(settings_.vsync);
    // An empty language means none was saved or picked, so the one chosen in the constructor
    // stays.
    if (!settings_.language.empty()) {
        run_->simulation().localization().setLanguage(settings_.language);
    }
}

void PlayerWindow::saveSettings()
{
    // A failed save only warns; the new settings still hold for this session.
    if (Result<void> saved = settings_.save(settingsPath_); !saved) {
        log::warn(kPlayerCategory, "{}", saved.error().message);
    }
}

// The menu, the simulation's flag and the pause have to change together, here and in closeMenu().
// Calling menu_.open() alone would leave the game running under the menu.
void PlayerWindow::openMenu()
{
    menu_.open();
    run_->simulation().setGameMenuOpen(true);
    run_->setPaused(true);
}

void PlayerWindow::closeMenu()
{
    menu_.close();
    run_->simulation().setGameMenuOpen(false);
    run_->setPaused(false);
}

} // namespace orvane::app
