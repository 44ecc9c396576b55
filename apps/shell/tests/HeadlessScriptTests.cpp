// Building a project's C++ behaviours and running its game from the command line:
// the build's output and outcome, fixed-step counts, a game library that really
// drives the scene, a scene file that the run leaves alone, and script files that
// cannot stall the run.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/Files.h>

#include "ProgramRun.h"

namespace orvane::app {
namespace {

using test::contains;
using test::ProgramRun;

// Replaces the one occurrence of `from` in the file; the test fails when there is none.
void replaceInFile(const std::filesystem::path& file, std::string_view from, std::string_view to)
{
    std::string text = test::readFileBytes(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    test::writeFileBytes(file, text);
}

// The numbers that follow each "<label>" in the text, in order.
std::vector<double> loggedValues(const std::string& text, std::string_view label)
{
    std::vector<double> values;
    for (auto at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
        values.push_back(std::stod(text.substr(at + label.size())));
    }
    return values;
}

TEST(HeadlessSimulate, RunsWholeFixedStepsWithoutAGameLibrary)
{
    const ProgramRun run;
    ASSERT_EQ(run.editor({"--headless", "--create", "Game", "--template", "physics"}).exitCode, 0);
    const std::string sceneBefore = test::readFileBytes(run.work() / "Game/Content/Scenes/Main.oscene");
    struct Case {
        QString seconds;
        std::string report;
    };
    const Case cases[] = {
        {"1", "Simulated 1.000 s (60 fixed steps) in "},
        {"0.01", "Simulated 0.017 s (1 fixed steps) in "},
        // 249 steps exactly, though the division comes out a hair above.
        {"4.15", "Simulated 4.150 s (249 fixed steps) in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const auto result = run.editor({"--headless", "--project", "Game", "--simulate", c.seconds});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(result.out.starts_with(c.report)) << result.out;
        EXPECT_TRUE(result.out.ends_with(" ms\n")) << result.out;
        EXPECT_TRUE(contains(result.err, "[info] [Headless] no game library at ")) << result.err;
    }
    // Bodies fell for a second, in memory only.
    EXPECT_EQ(test::readFileBytes(run.work() / "Game/Content/Scenes/Main.oscene"), sceneBefore);
}

// A Lua module that is a FIFO, which no writer ever opens, fails the behaviour that
// requires it with the module's name; the run goes on and ends.
TEST(HeadlessSimulate, AFifoModuleFailsItsBehaviourInsteadOfStallingTheRun)
{
    ProgramRun run;
    ASSERT_EQ(run.editor({"--headless", "--create", "Game", "--template", "empty"}).exitCode, 0);
    const std::filesystem::path root = run.work() / "Game";
    const std::filesystem::path sceneFile = root / "Content/Scenes/Main.oscene";
    auto scene = SceneSerializer::load(sceneFile);
    ASSERT_TRUE(scene.has_value()) << scene.error().message;
    const Entity scripted = (*scene)->createEntity("Scripted");
    (*scene)->registry().emplace<ScriptComponent>(scripted, ScriptComponent{"Scripts/Main.lua", ""});
    ASSERT_TRUE(SceneSerializer::save(**scene, sceneFile).has_value());
    std::filesystem::create_directories(root / "Scripts");
    test::writeFileBytes(root / "Scripts/Main.lua", "local stuck = require('stuck')\nreturn Behaviour:extend()\n");
    ASSERT_EQ(::mkfifo((root / "Scripts/stuck.lua").c_str(), 0600), 0);

    run.limitTime(std::chrono::seconds(30));
    const auto result = run.editor({"--headless", "--project", "Game", "--simulate", "0.1"});
    ASSERT_EQ(result.exitCode, 0) << "the run did not end\n" << result.err;
    EXPECT_TRUE(result.out.starts_with("Simulated 0.100 s (6 fixed steps) in ")) << result.out;
    EXPECT_TRUE(contains(result.err, "[error] [Script] Scripts/Main.lua (entity 'Scripted'): ")) << result.err;
    EXPECT_TRUE(contains(result.err, "require: Scripts/stuck.lua cannot be read: ")) << result.err;
}

TEST(HeadlessScripts, ThePlatformerBuildsAndItsGameLibraryMovesThePlayer)
{
    const ProgramRun run;
    ASSERT_EQ(run.editor({"--headless", "--create", "Jump", "--template", "platformer"}).exitCode, 0);
    // Headless runs have no keyboard: the player runs right by itself and says where it is.
    const std::filesystem::path game = run.work() / "Jump/Scripts/Game.cpp";
    replaceInFile(game, "Vec3 velocity{0.0f, 0.0f, 0.0f};", "Vec3 velocity{speed, 0.0f, 0.0f};");
    replaceInFile(game, "move(velocity);", "move(velocity); log(\"player x \" + std::to_string(position().x));");
    const std::filesystem::path sceneFile = run.work() / "Jump/Content/Scenes/Main.oscene";
    const std::string sceneBefore = test::readFileBytes(sceneFile);

    const auto result = run.editor({"--headless", "--project", "Jump", "--build-scripts", "--simulate", "2"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string library = (run.work() / "Jump/Saved/ScriptBuild/bin/game.so").string();
    const auto built = result.out.find("Scripts built: " + library + "\n");
    ASSERT_NE(built, std::string::npos) << result.out;
    // The build's own output comes first.
    EXPECT_GT(built, 0u) << result.out;
    EXPECT_TRUE(contains(result.out.substr(built), "Simulated 2.000 s (120 fixed steps) in ")) << result.out;
    EXPECT_FALSE(contains(result.err, "no game library")) << result.err;

    const std::vector<double> x = loggedValues(result.err, "[Script] player x ");
    ASSERT_EQ(x.size(), 120u) << result.err;
    EXPECT_GT(x.back(), x.front() + 5.0);
    EXPECT_EQ(test::readFileBytes(sceneFile), sceneBefore);
}

TEST(HeadlessScripts, ACompileErrorFailsTheBuildWithTheCompilersMessage)
{
    const ProgramRun run;
    ASSERT_EQ(run.editor({"--headless", "--create", "Broken", "--template", "empty"}).exitCode, 0);
    std::filesystem::create_directories(run.work() / "Broken/Scripts");
    test::writeFileBytes(run.work() / "Broken/Scripts/Oops.cpp", "int broken( { return 0; }\n");

    // The failed build ends the run: neither the simulation nor the render follows.
    const auto result =
        run.editor({"--headless", "--project", "Broken", "--build-scripts", "--simulate", "1", "--render", "shot.png"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(run.work() / "shot.png"));
    EXPECT_TRUE(contains(result.out, "Oops.cpp:1:")) << result.out;
    EXPECT_TRUE(contains(result.out, "error: ")) << result.out;
    EXPECT_FALSE(contains(result.out, "Scripts built: ")) << result.out;
    EXPECT_FALSE(contains(result.out, "Simulated ")) << result.out;
    EXPECT_TRUE(contains(result.err, "[error] [Headless] script build failed")) << result.err;
}

// Builds that cannot start end with their reason as a whole line of output and exit
// code 1: a project without sources, and one that ships a link in its build folder
// (the generated project would otherwise be written into the link's target, outside
// the project, and the build would go on from there).
TEST(HeadlessScripts, RefusedBuildsSayWhyOnAWholeLineAndWriteNothingOutside)
{
    const ProgramRun run;
    ASSERT_EQ(run.editor({"--headless", "--create", "Empty", "--template", "empty"}).exitCode, 0);
    ASSERT_EQ(run.editor({"--headless", "--create", "Linked", "--template", "empty"}).exitCode, 0);
    std::filesystem::create_directories(run.work() / "Linked/Scripts");
    test::writeFileBytes(run.work() / "Linked/Scripts/Game.cpp", "int answer() { return 42; }\n");
    std::filesystem::create_directories(run.work() / "Linked/Saved/ScriptBuild/src");
    test::writeFileBytes(run.work() / "victim.txt", "mine");
    std::filesystem::create_symlink("../../../../victim.txt",
                                    run.work() / "Linked/Saved/ScriptBuild/src/CMakeLists.txt");

    struct Case {
        const char* project;
        std::string out;
    };
    const std::string work = run.work().string();
    const Case cases[] = {
        {"Empty", "No scripts: add .cpp files to " + work + "/Empty/Scripts.\n"},
        {"Linked", work + "/Linked/Saved/ScriptBuild/src/CMakeLists.txt is a link: the script build writes only inside "
                          "the project\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        const auto result = run.editor({"--headless", "--project", c.project, "--build-scripts"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_TRUE(contains(result.err, "[error] [Headless] script build failed")) << result.err;
    }
    EXPECT_EQ(test::readFileBytes(run.work() / "victim.txt"), "mine");
    EXPECT_FALSE(std::filesystem::exists(run.work() / "Linked/Saved/ScriptBuild/obj"));
}

} // namespace
} // namespace orvane::app
