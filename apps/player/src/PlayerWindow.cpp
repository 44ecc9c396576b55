#include <orvane/player/PlayerWindow.h>

#include <utility>

#include <QEvent>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/ScriptBuilder.h>
#include <orvane/appcommon/Theme.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/core/Log.h>
#include <orvane/runtime/AudioWorld.h>
#include <orvane/runtime/Localization.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/Scene.h>
#include <orvane/script/ScriptModule.h>

namespace orvane::app {
namespace {

constexpr auto kPlayerCategory = "Player";
constexpr double kPlayerFixedStep = 1.0 / 60.0;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;
constexpr float kStartAspect = 16.0f / 9.0f;

// Medium quality: a shorter, coarser sun shadow and no ambient occlusion.
constexpr float kMediumShadowDistance = 35.0f;
constexpr std::uint32_t kMediumShadowResolution = 1024;

std::filesystem::path gameSaveFolder(const std::string& projectName)
{
    return toPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) / "OrvaneGames" /
           projectName;
}

} // namespace

PlayerWindow::PlayerWindow(AppContext& context, Project project, std::unique_ptr<Scene> scene)
    : QObject(nullptr), context_(context), project_(std::move(project)), assets_(project_.rootDir()),
      scene_(std::move(scene)), actions_(InputActions::defaults())
{
    scene_->updateWorldTransforms();
    simulation_ = std::make_unique<Simulation>(*scene_, kPlayerFixedStep);
    simulation_->setProjectRoot(project_.rootDir());

    saveFolder_ = gameSaveFolder(project_.name());
    simulation_->setSaveFile(saveFolder_ / "save.json");
    settingsPath_ = saveFolder_ / "settings.json";
    settings_ = GameSettings::load(settingsPath_);
    simulation_->localization().chooseLanguage(settings_.language, QLocale::system().name().toStdString());

    flyCamera_.setPosition(sceneCameraView(*scene_, kStartAspect).position);
    useFlyCamera_ = !sceneHasCamera();

    viewport_ = std::make_unique<VulkanViewport>(context_, *this);
    viewport_->setTitle(QStringLiteral("%1 \u2014 Orvane Player").arg(QString::fromStdString(project_.name())));
    viewport_->setIcon(theme::icon(QStringLiteral("logo")));
    viewport_->resize(kWindowWidth, kWindowHeight);
    viewport_->installEventFilter(this);

    startAudio();
    loadGameLibrary();

    // Queued: the box runs from the event loop, not inside the frame that failed.
    connect(viewport_.get(), &VulkanViewport::renderFailed, this, &PlayerWindow::showRenderFailure,
            Qt::QueuedConnection);
}

PlayerWindow::~PlayerWindow()
{
    viewport_.reset();
}

void PlayerWindow::startAudio()
{
    if (!AudioWorld::sceneHasAudio(*scene_)) {
        return;
    }
    auto audio = AudioWorld::create(*scene_, AudioWorld::Options{project_.rootDir(), true});
    if (!audio) {
        log::warn(kPlayerCategory, "{} - playing without sound", audio.error().message);
        return;
    }
    simulation_->setAudio(std::move(*audio));
}

// Only a library that is already built is played; the player never builds one.
void PlayerWindow::loadGameLibrary()
{
    const ScriptBuilder builder(toQString(project_.rootDir()));
    const std::filesystem::path library = toPath(builder.libraryPath());
    std::shared_ptr<ScriptModule> module;
    std::error_code error;
    if (std::filesystem::is_regular_file(library, error)) {
        auto loaded = ScriptModule::load(library, toPath(builder.loadDir()));
        if (loaded) {
            module = std::move(*loaded);
        } else {
            log::error(kPlayerCategory, "{}", loaded.error().message);
        }
    }
    simulation_->setScripts(std::move(module), &viewport_->input());
}

void PlayerWindow::showRenderFailure(const QString& message)
{
    QMessageBox::critical(nullptr, tr("Orvane Player"), message, QMessageBox::Ok);
    viewport_->close();
}

void PlayerWindow::show()
{
    applySettings();
    // Not QWindow::show(): it shows the window in its normal state and would undo a
    // saved full screen.
    viewport_->setVisible(true);
    log::info(kPlayerCategory, "running '{}' ({} entities)", project_.name(), scene_->entityCount());
}

bool PlayerWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport_.get() && event->type() == QEvent::Close) {
        emit closed();
    }
    return QObject::eventFilter(watched, event);
}

bool PlayerWindow::sceneHasCamera() const
{
    return scene_->primaryCamera() != nullEntity;
}

void PlayerWindow::viewportTick(float dt, const InputState& input, bool /*active*/)
{
    const double ratio = viewport_->devicePixelRatio();
    HudCanvas& hud = simulation_->hud();
    hud.width = static_cast<float>(viewport_->width() * ratio);
    hud.height = static_cast<float>(viewport_->height() * ratio);
    hud.scale = static_cast<float>(ratio);

    const int request = simulation_->takeGameMenuRequest();
    if (request != 0 && !menu_.isOpen()) {
        openMenu();
        if (request == 2) {
            menu_.openSettings();
        }
    }
    if (menu_.isOpen()) {
        tickMenu(input);
    } else {
        tickGame(dt, input);
    }
}

void PlayerWindow::tickMenu(const InputState& input)
{
    // The game's last HUD stays visible under the menu.
    menuCanvas_ = simulation_->hud();
    actions_.beginStep(&input);
    const GameUi::Navigation navigation{actions_.pressed("Up"), actions_.pressed("Down"), actions_.pressed("Left"),
                                        actions_.pressed("Right"), actions_.pressed("Submit")};
    ui_.beginStep(&input, &menuCanvas_, navigation);
    bool changed = false;
    const GameMenu::Action action = menu_.draw(ui_, menuCanvas_, settings_, simulation_->localization(), changed);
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

void PlayerWindow::tickGame(float dt, const InputState& input)
{
    const std::size_t loads = simulation_->sceneLoads();
    simulation_->advance(dt);
    if (simulation_->sceneLoads() != loads) {
        // A behaviour switched scenes; the new one may have no camera of its own.
        useFlyCamera_ = !sceneHasCamera();
    }
    if (useFlyCamera_) {
        flyCamera_.update(input, dt);
    }
    if (AudioWorld* audio = simulation_->audio()) {
        audio->setListenerFromView(viewportCamera(1.0f).view);
    }
}

const Scene* PlayerWindow::viewportScene() const
{
    return scene_.get();
}

CameraView PlayerWindow::viewportCamera(float aspect) const
{
    return useFlyCamera_ ? flyCamera_.view(aspect) : sceneCameraView(*scene_, aspect);
}

render::RenderSettings PlayerWindow::viewportSettings() const
{
    render::RenderSettings settings;
    settings.assets = const_cast<AssetLibrary*>(&assets_); // the renderer loads into the library's cache
    settings.hud = menu_.isOpen() ? &menuCanvas_ : &simulation_->hud();
    settings.debugDraw = debugDraw_ ? &simulation_->debugDraw() : nullptr;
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
            if (menu_.back() == GameMenu::Action::Resume) {
                closeMenu();
            }
            return true;
        }
        // A game with behaviours handles Escape itself and asks for the menu.
        if (simulation_->scriptInstances() > 0) {
            return false;
        }
        openMenu();
        return true;
    case Qt::Key_F3:
        debugDraw_ = !debugDraw_;
        return true;
    case Qt::Key_F8:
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
    if (AudioWorld* audio = simulation_->audio()) {
        audio->setMasterVolume(settings_.masterVolume);
    }
    Qt::WindowStates states = viewport_->windowStates();
    states.setFlag(Qt::WindowFullScreen, settings_.fullscreen);
    viewport_->setWindowStates(states);
    viewport_->setVsync(settings_.vsync);
    if (!settings_.language.empty()) {
        simulation_->localization().setLanguage(settings_.language);
    }
}

void PlayerWindow::saveSettings()
{
    if (Result<void> saved = settings_.save(settingsPath_); !saved) {
        log::warn(kPlayerCategory, "{}", saved.error().message);
    }
}

void PlayerWindow::openMenu()
{
    menu_.open();
    simulation_->setGameMenuOpen(true);
    if (AudioWorld* audio = simulation_->audio()) {
        audio->setPaused(true);
    }
}

void PlayerWindow::closeMenu()
{
    menu_.close();
    simulation_->setGameMenuOpen(false);
    if (AudioWorld* audio = simulation_->audio()) {
        audio->setPaused(false);
    }
}

} // namespace orvane::app
