// Play mode on its own, over a bare main window with an editing model and a viewport
// client, its per-frame step driven by hand at a fixed frame time: the running copy
// and the edit scene it leaves as it was, the simulated time, and sound without a
// sound card.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <orvane/editor/EditorContext.h>
#include <orvane/input/InputState.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/AudioComponents.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "PlayMode.h"
#include "TopicWindow.h"

namespace orvane::editor {
namespace {

constexpr float kSteppedFrame = 1.0f / 60.0f;

class PlayModeObjectTest : public orvane::test::WindowTest {
protected:
    PlayModeObjectTest()
    {
        // Owned by the window, which goes first: the game stops while the model lives.
        mode_ = new PlayMode(top_.where(), {.editScene = [this] { return top_.edit.get(); },
                                            .library = [] { return std::shared_ptr<ScriptModule>(); },
                                            .input = [this] { return &input_; },
                                            .beforePlay = {}});
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            client_.viewportTick(kSteppedFrame, InputState{}, false);
        }
    }

    orvane::test::TempDir dir_;
    InputState input_;
    TopicWindow top_{dir_.path() / "Game", ProjectTemplate::Physics};
    std::unique_ptr<Scene>& edit_ = top_.edit;
    EditorContext& context_ = top_.context;
    EditorViewportClient& client_ = top_.client;
    PlayMode* mode_ = nullptr;
};

TEST_F(PlayModeObjectTest, BodiesFallInTheCopyAndTheEditSceneComesBackAsItWas)
{
    context_.edit(QStringLiteral("Rename"), [](Scene& scene) { scene.rename(scene.roots().front(), "Renamed"); });
    Scene* edit = edit_.get();
    const std::string before = SceneSerializer::toString(*edit);
    const int steps = context_.undoStack().count();

    mode_->play();
    Scene* running = context_.scene();
    ASSERT_NE(running, edit);
    EXPECT_TRUE(mode_->isPlaying());
    EXPECT_TRUE(context_.isPlaying());
    std::map<Uuid, float> heights;
    running->registry().view<RigidBodyComponent>().each([&](Entity entity, const RigidBodyComponent& body) {
        if (body.motion == BodyMotion::Dynamic) {
            heights[running->uuidOf(entity)] = running->worldMatrix(entity)[3].y;
        }
    });
    ASSERT_FALSE(heights.empty());
    frames(30);
    int fallen = 0;
    for (const auto& [id, height] : heights) {
        fallen += running->worldMatrix(running->findByUuid(id))[3].y < height - 0.01f ? 1 : 0;
    }
    EXPECT_GT(fallen, 0);
    EXPECT_EQ(SceneSerializer::toString(*edit), before);

    mode_->stop();
    EXPECT_FALSE(mode_->isPlaying());
    EXPECT_EQ(mode_->simulation(), nullptr);
    EXPECT_EQ(client_.game, nullptr);
    EXPECT_EQ(context_.scene(), edit);
    EXPECT_FALSE(context_.isPlaying());
    EXPECT_EQ(SceneSerializer::toString(*edit), before);
    EXPECT_EQ(context_.undoStack().count(), steps);
}

TEST_F(PlayModeObjectTest, StopLogsTheSimulatedTimeAndPlayTwiceChangesNothing)
{
    client_.viewportSize = {320.0f, 200.0f};
    orvane::test::LogCapture log;
    mode_->play();
    Scene* running = context_.scene();
    Simulation* simulation = mode_->simulation();
    mode_->play();
    EXPECT_EQ(context_.scene(), running);
    EXPECT_EQ(mode_->simulation(), simulation);
    frames(120);
    // A paused game is not advanced, but still sized to the viewport.
    mode_->togglePause();
    simulation->hud().width = 1.0f;
    frames(5);
    EXPECT_DOUBLE_EQ(simulation->simulatedSeconds(), 120.0 / 60.0);
    EXPECT_EQ(simulation->hud().width, 320.0f);
    mode_->stop();
    const auto lines = log.texts(LogLevel::Info, "Editor");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "play mode started"), 1);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "play mode stopped after 2.00 s simulated"), lines.end());
}

// A project from elsewhere whose Lua behaviour saves at every step, played with links
// planted in its "Saved" folder: nothing outside the project changes or appears, no
// private file is copied in, and a linked Saved folder fails the save with the
// reason in the log.
TEST_F(PlayModeObjectTest, PlayNeverSavesOutsideTheProjectWhateverItsSavedFolderHolds)
{
    namespace fs = std::filesystem;
    const fs::path root = top_.project.rootDir();
    const fs::path saved = root / "Saved";
    const fs::path outside = dir_ / "Outside";
    fs::create_directories(outside);
    orvane::test::writeFileBytes(outside / "profile", "# the user's shell profile");
    orvane::test::writeFileBytes(outside / "key", "PRIVATE KEY");
    fs::create_directories(root / "Scripts");
    orvane::test::writeFileBytes(root / "Scripts/Saver.lua", "local Saver = Behaviour:extend()\n"
                                                             "function Saver:update(dt)\n"
                                                             "  self:saveNumber('count', 1)\n"
                                                             "end\n"
                                                             "return Saver\n");
    edit_->registry().emplace<ScriptComponent>(edit_->createEntity("Saver"), ScriptComponent{"Scripts/Saver.lua", {}});
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool saves;
    };
    const Case cases[] = {
        {"a link at GameSave.json.corrupt",
         [&] {
             orvane::test::writeFileBytes(saved / "GameSave.json", "not a save");
             fs::create_symlink(outside / "profile", saved / "GameSave.json.corrupt");
         },
         true},
        {"a link at GameSave.json", [&] { fs::create_symlink(outside / "key", saved / "GameSave.json"); }, true},
        {"a linked Saved folder",
         [&] {
             fs::remove(saved);
             fs::create_directory_symlink(outside, saved);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(saved); // a link itself, not what it leads to
        fs::create_directories(saved);
        c.plant();
        const auto before = orvane::test::folderSnapshot(outside);
        orvane::test::LogCapture log;
        mode_->play();
        frames(3);
        mode_->stop();

        EXPECT_EQ(orvane::test::folderSnapshot(outside), before) << "the game changed something outside the project";
        for (const auto& [name, entry] : orvane::test::folderSnapshot(root)) {
            EXPECT_EQ(entry.find("PRIVATE KEY"), std::string::npos) << name << " holds a private file's bytes";
        }
        const auto errors = log.texts(LogLevel::Error, "Save");
        if (c.saves) {
            EXPECT_NE(orvane::test::readFileBytes(saved / "GameSave.json").find("\"count\": 1.0"), std::string::npos);
        } else {
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors.front().find("'" + saved.string() + "' is a link or not a folder"), std::string::npos)
                << errors.front();
        }
    }
}

// OpenAL reads its driver list once per process: the case without any usable output
// runs this test again in a child process whose list names no driver there is.
TEST_F(PlayModeObjectTest, WithoutAnyOutputTheGamePlaysSilently)
{
    if (!qEnvironmentVariableIsSet("ORVANE_PLAY_NO_OUTPUT")) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ALSOFT_DRIVERS"), QStringLiteral("no-such-driver"));
        environment.insert(QStringLiteral("ORVANE_PLAY_NO_OUTPUT"), QStringLiteral("1"));
        // The child runs this one test whichever share of the program this process runs.
        environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PlayModeObjectTest.WithoutAnyOutputTheGamePlaysSilently")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }
    edit_->registry().emplace<AudioSourceComponent>(edit_->createEntity("Speaker"), AudioSourceComponent{});
    orvane::test::LogCapture log;
    mode_->play();
    ASSERT_TRUE(mode_->isPlaying());
    EXPECT_EQ(mode_->simulation()->audio(), nullptr);
    const auto warnings = log.texts(LogLevel::Warn, "Editor");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("audio unavailable: ")) << warnings[0];
    EXPECT_TRUE(warnings[0].ends_with(" - playing without sound")) << warnings[0];
    mode_->togglePause();
    frames(2);
    mode_->play();
    frames(2);
    EXPECT_DOUBLE_EQ(mode_->simulation()->simulatedSeconds(), 2.0 / 60.0);
}

} // namespace
} // namespace orvane::editor
