/*
 * Runs a real player window on a virtual X display and checks how it plays, pauses, picks its
 * camera, keeps its settings and closes. One application context serves the whole suite, while
 * each test has its own project and its own XDG_DATA_HOME folder, so settings saved by one test
 * cannot reach the next. A test picks a kind of scene, gets a player for it, waits for presented
 * frames where the game must advance, and sends keys straight to the viewport. Tests that walk
 * through the menu render frames between the keys.
 */
#include <orvane/player/PlayerWindow.h>

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/core/FileSystem.h>
#include <orvane/input/InputCodes.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/runtime/GameSettings.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

// An upper limit, not a delay: a wait ends as soon as its condition holds.
constexpr int kFrameWaitMs = 60000;
// Small windows: a frame of a real scene is slow on a software GPU.
constexpr QSize kSmallWindow(64, 36);

// Has no update, so it makes a scene count as one with behaviours and changes nothing else.
constexpr const char* kIdleScript = "local Idle = Behaviour:extend()\nreturn Idle\n";
// Asks for the switch on every update. Plain.oscene holds no script, so the requests end once it
// is the running scene.
constexpr const char* kSwitchScript = "local Switch = Behaviour:extend()\n"
                                      "function Switch:update(dt) self:loadScene('Content/Scenes/Plain.oscene') end\n"
                                      "return Switch\n";

// What makeScene puts beside the floor. WithBehaviour has no camera either; SwitchesToNoCamera
// starts with one and loses it when its script loads the plain scene.
enum class SceneKind { NoCamera, WithCamera, WithBehaviour, SwitchesToNoCamera };

class PlayerWindowTest : public orvane::test::XvfbWindowTest {
protected:
    // Runs once before the first test; every player of the suite is then built on this one
    // context.
    static void SetUpTestSuite()
    {
        AppOptions options;
        options.validation = true;
        context_ = std::make_unique<AppContext>(options);
    }
    // Each test's player is a local and gone by now, so no window outlives the context. Resetting
    // here also keeps the context from living on until static destruction, after main has
    // returned.
    static void TearDownTestSuite() { context_.reset(); }

    PlayerWindowTest()
    {
        // A constructor cannot use gtest's fatal assertions, so a failure is only recorded, and
        // the check below keeps a failed result from being moved out of.
        Result<Project> created = Project::create(folder_.path() / "Demo", "Demo", ProjectTemplate::Empty);
        EXPECT_TRUE(created.has_value());
        if (created) {
            project_ = std::move(*created);
        }
        writeText("Scripts/Idle.lua", kIdleScript);
        writeText("Scripts/Switch.lua", kSwitchScript);
        // The target of the Switch script. It must stay without a camera and without a script: the
        // first is what the fallback test checks, the second stops the switching.
        auto plain = std::make_unique<Scene>("Plain");
        plain->createEntity("Floor");
        EXPECT_TRUE(SceneSerializer::save(*plain, project_.rootDir() / "Content/Scenes/Plain.oscene").has_value());
    }

    // Writes below the project's root. A failed write marks the test as failed but does not stop
    // it.
    void writeText(const std::string& relative, const std::string& text)
    {
        EXPECT_TRUE(fs::writeTextFileAtomic(project_.rootDir() / relative, text).has_value());
    }

    std::unique_ptr<Scene> makeScene(SceneKind kind)
    {
        auto scene = std::make_unique<Scene>("Start");
        scene->createEntity("Floor");
        // Leaves a camera for WithCamera and SwitchesToNoCamera. NoCamera thus ends up with the
        // floor alone, the one entity that the "(1 entities)" log line counts.
        if (kind != SceneKind::NoCamera && kind != SceneKind::WithBehaviour) {
            scene->registry().emplace<CameraComponent>(scene->createEntity("Camera"), CameraComponent{});
        }
        if (kind == SceneKind::WithBehaviour || kind == SceneKind::SwitchesToNoCamera) {
            const Entity scripted = scene->createEntity("Scripted");
            // Both paths are relative to the project's root and name files the fixture's
            // constructor has written.
            const char* behaviour = kind == SceneKind::WithBehaviour ? "Scripts/Idle.lua" : "Scripts/Switch.lua";
            scene->registry().emplace<ScriptComponent>(scripted, ScriptComponent{behaviour, {}});
        }
        return scene;
    }

    // Leaves show() to the caller, so a test can attach a spy or check the state that holds before
    // the window appears.
    std::unique_ptr<PlayerWindow> makePlayer(SceneKind kind)
    {
        auto player = std::make_unique<PlayerWindow>(*context_, project_, makeScene(kind));
        player->viewport().resize(kSmallWindow);
        return player;
    }

    // Shows the player (at its small size) and waits for `frames` presented frames.
    static bool showAndRender(PlayerWindow& player, int frames)
    {
        // Connected before show(), so that the very first frame is counted too.
        QSignalSpy rendered(&player.viewport(), &VulkanViewport::frameRendered);
        player.show();
        player.viewport().resize(kSmallWindow);
        return renderFrames(player, rendered, frames);
    }

    // Counts from zero with a spy of its own, so only frames presented after this call satisfy it,
    // not those from before a key press. The player must have been shown already.
    static bool renderMore(PlayerWindow& player, int frames)
    {
        QSignalSpy rendered(&player.viewport(), &VulkanViewport::frameRendered);
        return renderFrames(player, rendered, frames);
    }

    // A key press and release as the window system delivers them; true when the
    // press was consumed.
    static bool pressKey(PlayerWindow& player, Qt::Key key)
    {
        // sendEvent runs the handlers before it returns, so callers can check the effect at once.
        // The release follows whether or not the press was consumed, so no key stays held for the
        // next one.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&player.viewport(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&player.viewport(), &release);
        return press.isAccepted();
    }

    // The folder that saveFolder() names for a project called "Demo". The file is absent until a
    // setting is saved.
    std::filesystem::path settingsFile() const { return dataHome_.path() / "OrvaneGames/Demo/settings.json"; }

    static std::unique_ptr<AppContext> context_;
    orvane::test::TempDir folder_;
    orvane::test::TempDir dataHome_;
    // Must stay below dataHome_, whose path it reads: members are built in the order of their
    // declaration. It is set before a test body runs, and so before any player looks for its data
    // folder.
    orvane::test::ScopedVariable dataHomeVariable_{"XDG_DATA_HOME", dataHome_.path().string()};
    Project project_;

private:
    // Waits with the event loop running, which lets the window draw. A failed viewport ends the
    // wait as well, so a broken renderer is reported at once instead of after the full limit; the
    // second check then turns that early end into false.
    static bool renderFrames(PlayerWindow& player, QSignalSpy& rendered, int frames)
    {
        return QTest::qWaitFor([&] { return rendered.count() >= frames || player.viewport().hasFailed(); },
                               kFrameWaitMs) &&
               !player.viewport().hasFailed();
    }
};

std::unique_ptr<AppContext> PlayerWindowTest::context_;

TEST_F(PlayerWindowTest, RunsTheSceneAndKeepsItsFilesInThePlayersDataFolder)
{
    ASSERT_NE(context_->renderer(), nullptr) << context_->rendererError().toStdString();
    orvane::test::LogCapture log;
    auto player = makePlayer(SceneKind::NoCamera);
    EXPECT_EQ(player->viewport().title(), QString::fromUtf8("Demo \u2014 Orvane Player"));
    EXPECT_EQ(player->saveFolder(), dataHome_.path() / "OrvaneGames/Demo");
    ASSERT_TRUE(showAndRender(*player, 3));
    // Compares the whole list, so a repeated message or another Info message from "Player" fails
    // as well.
    EXPECT_EQ(log.texts(LogLevel::Info, "Player"), std::vector<std::string>{"running 'Demo' (1 entities)"});
    EXPECT_GT(player->simulation().simulatedSeconds(), 0.0) << "frames advance the game";
    EXPECT_FALSE(std::filesystem::exists(player->saveFolder())) << "nothing saved, nothing made";
}

TEST_F(PlayerWindowTest, EscapeOpensAndClosesTheMenuAndThePausedGameStandsStill)
{
    auto player = makePlayer(SceneKind::NoCamera);
    ASSERT_TRUE(showAndRender(*player, 1));
    EXPECT_TRUE(pressKey(*player, Qt::Key_Escape));
    EXPECT_TRUE(player->menuOpen());
    const double pausedAt = player->simulation().simulatedSeconds();
    ASSERT_TRUE(renderMore(*player, 3));
    // Exact equality is meant: a paused game adds nothing to its clock, not even a tiny step,
    // although three more frames were drawn.
    EXPECT_EQ(player->simulation().simulatedSeconds(), pausedAt) << "the game stands still under the menu";

    EXPECT_TRUE(pressKey(*player, Qt::Key_Escape));
    EXPECT_FALSE(player->menuOpen());
    ASSERT_TRUE(renderMore(*player, 2));
    EXPECT_GT(player->simulation().simulatedSeconds(), pausedAt);
}

// A game with behaviours handles Escape itself: the key reaches its input state.
TEST_F(PlayerWindowTest, EscapeIsTheGamesOwnWhenItHasBehaviours)
{
    auto player = makePlayer(SceneKind::WithBehaviour);
    ASSERT_TRUE(showAndRender(*player, 2));
    // Makes sure the script really runs; without an instance the checks below would not be about a
    // game with behaviours.
    ASSERT_GT(player->simulation().scriptInstances(), 0u);
    const std::uint32_t before = player->viewport().input().pressCount(Key::Escape);
    EXPECT_FALSE(pressKey(*player, Qt::Key_Escape)) << "not consumed";
    EXPECT_FALSE(player->menuOpen());
    // Compared with the count from before, so the one press must add exactly one and the release
    // nothing.
    EXPECT_EQ(player->viewport().input().pressCount(Key::Escape), before + 1);
}

TEST_F(PlayerWindowTest, F8SwitchesToTheScenesCameraOnlyWhenThereIsOne)
{
    // The camera expected at the start and after each press. With a scene camera the fly camera
    // goes off, on, off; without one it stays on, although F8 is still consumed.
    struct Case {
        SceneKind kind;
        bool flyAtStart;
        bool flyAfterF8;
        bool flyAfterSecondF8;
    };
    for (const Case& c :
         {Case{SceneKind::NoCamera, true, true, true}, Case{SceneKind::WithCamera, false, true, false}}) {
        SCOPED_TRACE(c.kind == SceneKind::NoCamera ? "no camera" : "with a camera");
        auto player = makePlayer(c.kind);
        player->show();
        EXPECT_EQ(player->usesFlyCamera(), c.flyAtStart);
        EXPECT_TRUE(pressKey(*player, Qt::Key_F8));
        EXPECT_EQ(player->usesFlyCamera(), c.flyAfterF8);
        EXPECT_TRUE(pressKey(*player, Qt::Key_F8));
        EXPECT_EQ(player->usesFlyCamera(), c.flyAfterSecondF8);
    }
}

TEST_F(PlayerWindowTest, F3TogglesDebugLinesAndOtherKeysPassThrough)
{
    auto player = makePlayer(SceneKind::NoCamera);
    player->show();
    EXPECT_TRUE(pressKey(*player, Qt::Key_F3));
    EXPECT_TRUE(player->drawsDebugLines());
    // The settings carry a debug drawer only while the lines are on, and the pointer is null again
    // after the second press.
    EXPECT_NE(player->viewportSettings().debugDraw, nullptr);
    EXPECT_TRUE(pressKey(*player, Qt::Key_F3));
    EXPECT_EQ(player->viewportSettings().debugDraw, nullptr);
    EXPECT_FALSE(pressKey(*player, Qt::Key_F5));
}

TEST_F(PlayerWindowTest, F11TogglesFullScreenAndSavesTheSetting)
{
    auto player = makePlayer(SceneKind::NoCamera);
    player->show();
    EXPECT_TRUE(pressKey(*player, Qt::Key_F11));
    EXPECT_TRUE(player->viewport().windowStates().testFlag(Qt::WindowFullScreen));
    // Read back from disk while the player is still open, so the setting must be written on the
    // key press and not at closing.
    EXPECT_TRUE(GameSettings::load(settingsFile()).fullscreen);
    EXPECT_TRUE(pressKey(*player, Qt::Key_F11));
    EXPECT_FALSE(player->viewport().windowStates().testFlag(Qt::WindowFullScreen));
    EXPECT_FALSE(GameSettings::load(settingsFile()).fullscreen);
}

TEST_F(PlayerWindowTest, SavedSettingsApplyAtShowAndQualityPicksTheRenderSettings)
{
    // One row for each quality. Level 0 turns all three effects off yet keeps the distance of 50
    // and resolution of 2048 that level 2 has; only level 1 lowers them, to 35 and 1024.
    struct Case {
        int quality;
        bool shadows;
        bool bloom;
        bool ssao;
        float shadowDistance;
        std::uint32_t shadowResolution;
    };
    for (const Case& c : {Case{0, false, false, false, 50.0f, 2048u}, Case{1, true, true, false, 35.0f, 1024u},
                          Case{2, true, true, true, 50.0f, 2048u}}) {
        SCOPED_TRACE(c.quality);
        GameSettings saved;
        saved.quality = c.quality;
        // Full screen is saved for the middle row only, so the loop covers both values and also a
        // return from true to false.
        saved.fullscreen = c.quality == 1;
        // Saved before the player is made, since the player takes its settings from this file.
        // Each pass overwrites the one before.
        ASSERT_TRUE(saved.save(settingsFile()).has_value());
        auto player = makePlayer(SceneKind::NoCamera);
        EXPECT_FALSE(player->viewport().windowStates().testFlag(Qt::WindowFullScreen)) << "applied at show";
        player->show();
        EXPECT_EQ(player->viewport().windowStates().testFlag(Qt::WindowFullScreen), saved.fullscreen);
        const render::RenderSettings settings = player->viewportSettings();
        EXPECT_EQ(settings.shadows, c.shadows);
        EXPECT_EQ(settings.bloom, c.bloom);
        EXPECT_EQ(settings.ssao, c.ssao);
        EXPECT_EQ(settings.shadowDistance, c.shadowDistance);
        EXPECT_EQ(settings.shadowResolution, c.shadowResolution);
        EXPECT_NE(settings.assets, nullptr);
        // Compares addresses: the HUD drawn must be the one the running simulation fills, not a
        // copy.
        EXPECT_EQ(settings.hud, &player->simulation().hud());
    }
}

// The pause menu's Graphics entry, reached with the keys: the new quality draws at
// once and is in the player's settings file.
TEST_F(PlayerWindowTest, AGraphicsChangeInThePauseMenuAppliesAndIsSaved)
{
    auto player = makePlayer(SceneKind::NoCamera);
    // The data folder is new, so this is the default. The key sequence below relies on it: one
    // activation takes quality 2 to 0.
    ASSERT_EQ(player->settings().quality, 2);
    ASSERT_TRUE(showAndRender(*player, 1));
    ASSERT_TRUE(pressKey(*player, Qt::Key_Escape));
    ASSERT_TRUE(renderMore(*player, 2));
    // From no focus Up focuses the last entry (Quit), Up again Settings; the settings
    // page keeps the second place focused, its Graphics entry.
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Return, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        pressKey(*player, key);
        // Lets the menu draw its new state before the next key, which acts on the entry then
        // focused.
        ASSERT_TRUE(renderMore(*player, 2));
    }
    EXPECT_TRUE(player->menuOpen());
    EXPECT_EQ(player->settings().quality, 0) << "High cycles to Low";
    const render::RenderSettings drawn = player->viewportSettings();
    EXPECT_FALSE(drawn.shadows);
    EXPECT_FALSE(drawn.bloom);
    EXPECT_FALSE(drawn.ssao);
    EXPECT_EQ(GameSettings::load(settingsFile()).quality, 0);
}

TEST_F(PlayerWindowTest, ASceneSwitchToASceneWithoutCameraFallsBackToTheFlyCamera)
{
    auto player = makePlayer(SceneKind::SwitchesToNoCamera);
    // Checked before show(), while the start scene with its camera is still the current one.
    EXPECT_FALSE(player->usesFlyCamera());
    ASSERT_TRUE(showAndRender(*player, 3));
    EXPECT_GE(player->simulation().sceneLoads(), 1u);
    EXPECT_TRUE(player->usesFlyCamera());
}

TEST_F(PlayerWindowTest, TheMenusQuitClosesTheWindowAndSaysSo)
{
    auto player = makePlayer(SceneKind::NoCamera);
    // Connected before the window is shown, so no closing can be missed and the count below is
    // complete.
    QSignalSpy closed(player.get(), &PlayerWindow::closed);
    ASSERT_TRUE(showAndRender(*player, 1));
    pressKey(*player, Qt::Key_Escape);
    ASSERT_TRUE(renderMore(*player, 2));
    // From no focus, Up focuses the last entry (Quit); Enter activates it.
    pressKey(*player, Qt::Key_Up);
    ASSERT_TRUE(renderMore(*player, 2));
    pressKey(*player, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() > 0; }, kFrameWaitMs));
    // Closing is announced once. Nothing here ties the signal to a quit, so the player object
    // outlives its window and can still be asked about it.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(player->viewport().isVisible());
}

} // namespace
} // namespace orvane::app
