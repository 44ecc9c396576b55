#pragma once

// A project's game running stand-alone: the project, its asset library, the start
// scene and its simulation, shown in a 1280 by 720 Vulkan viewport titled after the
// project. Each frame advances the simulation, or, while the in-game menu is open,
// draws the menu over the game's last HUD instead. The scene's primary camera draws
// unless the scene has none or the player switched to the free-fly camera (F8).
//
// Keys: Escape opens and closes the menu (a game with behaviour instances handles
// Escape itself and asks for the menu through the simulation), F3 toggles the debug
// lines, F8 switches cameras, F11 toggles full screen.
//
// Per-user files live in "<generic data location>/OrvaneGames/<project name>":
// "save.json" (the game's saves) and "settings.json" (volume, quality, full screen,
// vertical sync, language), written whenever the menu or F11 changes them.
//
// Construction cannot fail: missing sound, a game library that does not load and
// unreadable settings are logged on "Player" and the game runs without them. A
// viewport that stops rendering shows an "Orvane Player" message box and closes the
// window. closed() says the window was closed (by the user, the menu's quit, or after
// that box); the owner then quits and destroys the PlayerWindow.
//
// Main thread only; the context must outlive the window.

#include <filesystem>
#include <memory>

#include <QObject>
#include <QUrl> // the client's drop operations take URLs

#include <orvane/appcommon/ViewportClient.h>
#include <orvane/assets/AssetLibrary.h>
#include <orvane/player/Export.h>
#include <orvane/project/Project.h>
#include <orvane/runtime/GameMenu.h>
#include <orvane/runtime/GameSettings.h>
#include <orvane/runtime/GameUi.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/runtime/InputActions.h>
#include <orvane/scene/FlyCameraController.h>

namespace orvane {
class GameRun;
class Scene;
class ScriptModule;
class Simulation;
} // namespace orvane

namespace orvane::app {

class AppContext;
class VulkanViewport;

class ORVANE_PLAYER_API PlayerWindow : public QObject, public ViewportClient {
    Q_OBJECT
public:
    PlayerWindow(AppContext& context, Project project, std::unique_ptr<Scene> scene);
    // The viewport goes first: no frame may reach a half-destroyed client.
    ~PlayerWindow() override;
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // Applies the saved settings, shows the window and logs "running '<name>' (<n> entities)".
    void show();

    // The folder of this project's per-user files (not created until something is saved).
    const std::filesystem::path& saveFolder() const { return saveFolder_; }
    VulkanViewport& viewport() { return *viewport_; }
    Simulation& simulation();
    const GameSettings& settings() const { return settings_; }
    bool menuOpen() const { return menu_.isOpen(); }
    bool usesFlyCamera() const { return useFlyCamera_; }
    bool drawsDebugLines() const { return debugDraw_; }

    void viewportTick(float dt, const InputState& input, bool active) override;
    const Scene* viewportScene() const override;
    CameraView viewportCamera(float aspect) const override;
    render::RenderSettings viewportSettings() const override;
    bool viewportKeyPressed(int key, Qt::KeyboardModifiers modifiers) override;

signals:
    // The viewport window received a close event.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applySettings();
    void saveSettings();
    void openMenu();
    void closeMenu();
    void tickMenu(const InputState& input);
    bool sceneHasCamera() const;
    std::shared_ptr<ScriptModule> loadGameLibrary() const;
    void showRenderFailure(const QString& message);

    AppContext& context_;
    Project project_;
    AssetLibrary assets_;
    std::unique_ptr<GameRun> run_; // the game: the scene and its simulation
    std::unique_ptr<VulkanViewport> viewport_;
    FlyCameraController flyCamera_;
    bool useFlyCamera_ = true;
    bool debugDraw_ = false;
    std::filesystem::path saveFolder_;
    GameSettings settings_;
    std::filesystem::path settingsPath_;
    GameMenu menu_;
    GameUi ui_;
    InputActions actions_;
    HudCanvas menuCanvas_;
};

} // namespace orvane::app
