// The game run that the editor's play mode and the player drive: frames that fit the
// HUD and step the game unless it is paused, scene switches reported on the frame
// they happen, the behaviours' HUD and debug lists, a rebuilt library reading the
// same input, the save file, and the listener at the camera it is given.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/vec2.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/runtime/AudioWorld.h>
#include <orvane/runtime/DebugDraw.h>
#include <orvane/runtime/GameRun.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/runtime/SaveData.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/test/LogCapture.h>

#include "SimulationFixture.h"
#include "scripting/ScriptScenes.h"
#include "scripting/TestBehaviours.h"
#include "services/audio/AudioClips.h"

namespace orvane::test {
namespace {

using Instance = TestBehaviours::Instance;

constexpr Key kNextSceneKey = Key::N;

// A game in a temporary project: one "Game" behaviour that each step covers the
// screen with a HUD rectangle of the size it is told, draws one debug line, counts
// its steps in the save data and, while N is down, asks for "Scenes/next.oscene"
// (one entity, "arrival"); with `sound`, a spatial sound at the origin, rendered
// offline; `plantSave` puts a save file in place before the run reads it.
struct PlayedGame {
    explicit PlayedGame(bool sound = false,
                        const std::function<void(const std::filesystem::path& saveFile)>& plantSave = {})
    {
        if (plantSave) {
            plantSave(folder / "save.json");
        }
        Scene next("next");
        next.createEntity("arrival");
        saveSceneFile(next, folder / "Scenes" / "next.oscene");

        auto scene = std::make_unique<Scene>("game");
        addScripted(*scene, "player", "Game");
        if (sound) {
            audio_tests::writeTone(folder / "tone.wav", {});
            Entity speaker = nullEntity;
            AudioSourceComponent& source = audio_tests::addSource(*scene, speaker, "tone.wav");
            source.spatial = true;
            source.playOnStart = true;
            source.minDistance = 2.0f;
        }
        run = std::make_unique<GameRun>(std::move(scene), GameRun::Setup{.projectRoot = folder.path(),
                                                                         .saveRoot = folder.path(),
                                                                         .saveFile = "save.json",
                                                                         .library = behaviours.module,
                                                                         .input = &input,
                                                                         .logCategory = "Player",
                                                                         .soundDevice = false});
    }

    TempDir folder;
    InputState input;
    double steps = 0;
    TestBehaviours behaviours{{{.name = "Game", .update = [this](Instance& self, float) {
                                    const script::EngineApi& api = *self.api;
                                    float screen[2] = {};
                                    api.screenSize(api.user, screen);
                                    const float rect[4] = {0.0f, 0.0f, screen[0], screen[1]};
                                    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                                    api.drawRect(api.user, rect, white);
                                    const float from[3] = {0.0f, 0.0f, 0.0f};
                                    const float to[3] = {0.0f, 1.0f, 0.0f};
                                    api.debugDraw(api.user, 0, from, to, white);
                                    api.save(api.user, 0, "steps", nullptr, ++steps, nullptr, 0, nullptr);
                                    if (api.keyDown(api.user, static_cast<int>(kNextSceneKey)) != 0) {
                                        api.loadScene(api.user, "Scenes/next.oscene");
                                    }
                                    return 0;
                                }}}};
    std::unique_ptr<GameRun> run;
};

TEST(GameRun, FramesFitTheHudStepUnlessPausedAndReportTheSceneSwitch)
{
    PlayedGame game;
    GameRun& run = *game.run;
    Scene* const scene = &run.scene();
    struct Frame {
        const char* name;
        std::function<void()> before;
        float dt;
        glm::vec2 pixels;
        float ratio;
        bool switched;
        double simulated; // since the start or the last switch
        glm::vec2 drawn;  // the HUD rectangle the last step drew; none: empty lists
    };
    const Frame frames[] = {
        {"three steps", [] {}, 0.05f, {640.0f, 360.0f}, 1.0f, false, 3.0 / 60.0, {640.0f, 360.0f}},
        {"paused: fitted, not stepped",
         [&] { run.setPaused(true); },
         0.05f,
         {1280.0f, 720.0f},
         2.0f,
         false,
         3.0 / 60.0,
         {640.0f, 360.0f}},
        {"resumed",
         [&] { run.setPaused(false); },
         1.0f / 60.0f,
         {1280.0f, 720.0f},
         2.0f,
         false,
         4.0 / 60.0,
         {1280.0f, 720.0f}},
        // The rebuilt library's behaviours read the same input.
        {"a rebuilt library switches scenes on the key",
         [&] {
             run.setLibrary(game.behaviours.makeModule());
             game.input.setKey(kNextSceneKey, true);
         },
         1.0f / 60.0f,
         {800.0f, 600.0f},
         1.0f,
         true,
         0.0,
         {}},
        {"in the next scene",
         [&] { game.input.setKey(kNextSceneKey, false); },
         1.0f / 60.0f,
         {800.0f, 600.0f},
         1.0f,
         false,
         1.0 / 60.0,
         {}},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.name);
        frame.before();
        EXPECT_EQ(run.frame(frame.dt, frame.pixels, frame.ratio), frame.switched);
        Simulation& simulation = run.simulation();
        EXPECT_NEAR(simulation.simulatedSeconds(), frame.simulated, 1e-9);
        const HudCanvas& hud = simulation.hud();
        EXPECT_EQ(glm::vec2(hud.width, hud.height), frame.pixels);
        EXPECT_EQ(hud.scale, frame.ratio);
        // Each step starts both lists afresh, and so does a switch; the next scene has
        // no behaviour to draw.
        const bool drawing = frame.drawn != glm::vec2(0.0f);
        ASSERT_EQ(hud.rects.size(), drawing ? 1u : 0u);
        EXPECT_EQ(simulation.debugDraw().lines.size(), drawing ? 1u : 0u);
        if (drawing) {
            EXPECT_EQ(hud.rects.front().size, frame.drawn);
        }
    }
    // The switch replaced the contents of the same scene object.
    EXPECT_EQ(&run.scene(), scene);
    EXPECT_NE(findNamed(*scene, "arrival"), nullEntity);
    EXPECT_EQ(findNamed(*scene, "player"), nullEntity);
    EXPECT_EQ(run.simulation().loadedScene(), "Scenes/next.oscene");

    // What the game saved is written by the time the run ends.
    game.run.reset();
    auto saved = fs::readTextFile(game.folder / "save.json", 1 << 16);
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find("\"steps\""), std::string::npos) << *saved;
}

// The editor's play mode and the player run games through GameRun: a save the run
// cannot read (here one past the size a save may have) reaches their log once with
// its reason, however long the game plays, and is still there, unchanged, after the
// run; the game plays on with its values in memory.
TEST(GameRun, ASaveThatCannotBeReadIsReportedOnceAndOutlivesTheRun)
{
    const LogCapture log;
    PlayedGame game(false, [](const std::filesystem::path& saveFile) {
        fs::writeTextFileAtomic(saveFile, "{\"steps\": 9000}").value();
        std::filesystem::resize_file(saveFile, SaveData::kMaxFileBytes + 1);
    });
    const auto file = game.folder / "save.json";
    const auto modified = std::filesystem::last_write_time(file);
    for (int frame = 0; frame < 120; ++frame) {
        game.run->frame(1.0f / 60.0f, {64.0f, 36.0f}, 1.0f);
    }
    EXPECT_EQ(game.steps, 120.0) << "the game counts on from no saved value";
    game.run.reset();
    const std::vector<std::string> errors = log.texts(LogLevel::Error, "Save");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("is too large"), std::string::npos) << errors.front();
    EXPECT_EQ(std::filesystem::file_size(file), SaveData::kMaxFileBytes + 1);
    EXPECT_EQ(std::filesystem::last_write_time(file), modified);
}

TEST(GameRun, TheListenerSitsAtTheCameraItIsGiven)
{
    // A camera 8 m behind the sound at the origin hears it at a quarter of the level
    // at its 2 m minimum distance.
    PlayedGame game(true);
    GameRun& run = *game.run;
    run.frame(1.0f / 60.0f, {640.0f, 360.0f}, 1.0f);
    AudioWorld* audio = run.simulation().audio();
    ASSERT_NE(audio, nullptr);
    glm::mat4 view(1.0f);
    view[3] = glm::vec4(0.0f, 0.0f, -2.0f, 1.0f); // camera at z = 2, looking down -z
    run.placeListener(view);
    audio->mix(480); // OpenAL glides to a new gain over the first samples
    const float near = audio->mix(4800);
    ASSERT_GT(near, 0.05f);
    view[3] = glm::vec4(0.0f, 0.0f, -8.0f, 1.0f);
    run.placeListener(view);
    audio->mix(480);
    EXPECT_NEAR(audio->mix(4800) / near, 0.25f, 0.025f);
}

} // namespace
} // namespace orvane::test
