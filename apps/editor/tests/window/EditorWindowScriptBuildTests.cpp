// The editor window building a one-behaviour project's game library with the real
// CMake, Ninja and compiler, offscreen: the library of an earlier session loads at
// once and is rebuilt, a broken source keeps the library the running game uses, and
// the fixed source rebuilds by itself and is swapped into the running game.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/PathText.h>
#include <orvane/appcommon/ScriptBuilder.h>
#include <orvane/editor/EditorWindow.h>
#include <orvane/panels/EditorViewportClient.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/script/ScriptModule.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "scripts/FakeCMake.h"

namespace orvane::editor {
namespace {

constexpr int kRealBuildMs = 600000;

class EditorWindowScriptBuildTest : public orvane::test::WindowTest {
protected:
    std::filesystem::path root() const { return dir_.path() / "Spin"; }
    std::filesystem::path source() const { return root() / "Scripts" / "Spinner.cpp"; }

    // An empty project whose start-up scene runs one Spinner, built once already.
    Project makeBuiltProject()
    {
        auto project = Project::create(root(), "Spin", ProjectTemplate::Empty);
        EXPECT_TRUE(project.has_value());
        const std::filesystem::path sceneFile = project->defaultScenePath();
        auto scene = SceneSerializer::load(sceneFile);
        EXPECT_TRUE(scene.has_value());
        const Entity spinner = (*scene)->createEntity("Spinner");
        (*scene)->registry().emplace<ScriptComponent>(spinner, ScriptComponent{"Spinner", ""});
        EXPECT_TRUE(SceneSerializer::save(**scene, sceneFile).has_value());

        app::ScriptBuilder builder(app::toQString(root()));
        QString log;
        EXPECT_TRUE(builder.createBehaviour(QStringLiteral("Spinner"), &log)) << log.toStdString();
        EXPECT_TRUE(builder.buildBlocking(&log, kRealBuildMs)) << log.toStdString();
        return std::move(*project);
    }

    // Which load of the library the window holds (each load has a copy of its own).
    static std::filesystem::path heldLoad(EditorWindow& window)
    {
        return window.gameLibrary() != nullptr ? window.gameLibrary()->loadedPath() : std::filesystem::path();
    }
    static app::ScriptBuilder& builder(EditorWindow& window) { return *window.findChild<app::ScriptBuilder*>(); }
    // Waits for the next build the window runs (one a change starts by itself, too)
    // and returns whether it succeeded.
    static bool nextBuild(EditorWindow& window)
    {
        QSignalSpy finished(&builder(window), &app::ScriptBuilder::buildFinished);
        EXPECT_TRUE(app::waitUntil([&] { return !finished.isEmpty(); }, kRealBuildMs));
        return !finished.isEmpty() && finished.first().first().toBool();
    }
    // One viewport frame of the running game.
    static void runFrame(EditorWindow& window)
    {
        window.viewportClient().viewportTick(1.0f / 60.0f, InputState{}, false);
    }
    std::size_t loadedCopies() const
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(root() / "Saved/ScriptBuild/loaded")) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    }

    test::TempDir dir_;
    app::AppContext app_{app::AppOptions{}};
};

TEST_F(EditorWindowScriptBuildTest, TheLibraryFollowsTheSourcesIntoTheRunningGameAndABrokenBuildKeepsTheOneThatRuns)
{
    auto window = std::make_unique<EditorWindow>(app_, makeBuiltProject());
    // The earlier session's library runs before the fresh build ends.
    ASSERT_NE(window->gameLibrary(), nullptr);
    EXPECT_EQ(window->gameLibrary()->names(), std::vector<std::string>{"Spinner"});
    const std::filesystem::path earlier = heldLoad(*window);
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Building scripts…"));
    ASSERT_TRUE(nextBuild(*window));
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Scripts built: 1 behaviours"));
    const std::filesystem::path built = heldLoad(*window);
    EXPECT_NE(built, earlier);

    window->play();
    ASSERT_NE(window->simulation(), nullptr);
    runFrame(*window);
    ASSERT_EQ(window->simulation()->scriptInstances(), 1U);

    const std::string good = test::readFileBytes(source());
    {
        test::LogCapture log;
        test::writeFileBytes(source(), good + "\nthis is not C++\n");
        EXPECT_FALSE(nextBuild(*window));
        EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Script build failed - see the Console"));
        const auto errors = log.texts(LogLevel::Error, "Script");
        ASSERT_EQ(errors.size(), 1U);
        const std::string prefix = "build failed:\n";
        ASSERT_TRUE(errors[0].starts_with(prefix));
        EXPECT_LE(QString::fromStdString(errors[0].substr(prefix.size())).size(), 1500);
        EXPECT_NE(errors[0].find("Spinner.cpp"), std::string::npos);
        // The game goes on with the library it had.
        EXPECT_EQ(heldLoad(*window), built);
        runFrame(*window);
        EXPECT_EQ(window->simulation()->scriptInstances(), 1U);
    }

    test::writeFileBytes(source(), good);
    ASSERT_TRUE(nextBuild(*window));
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Scripts reloaded (1 behaviours running)"));
    EXPECT_NE(heldLoad(*window), built);
    // The old instances are gone and the old library with them: only the new copy is
    // loaded, and the game runs on it (under AddressSanitizer in CI).
    EXPECT_EQ(loadedCopies(), 1U);
    runFrame(*window);
    EXPECT_EQ(window->simulation()->scriptInstances(), 1U);
    window->stop();
}

} // namespace
} // namespace orvane::editor
