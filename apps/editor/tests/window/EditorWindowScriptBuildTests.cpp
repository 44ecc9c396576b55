// The editor window building a one-behaviour project's game library with the real
// CMake, Ninja and compiler, offscreen: the library of an earlier session loads at
// once and is rebuilt, a broken source keeps the library that runs, and the fixed
// source rebuilds by itself and replaces it.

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
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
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
    std::size_t loadedCopies() const
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(root() / "Saved/ScriptBuild/loaded"))
            count += entry.is_regular_file() ? 1 : 0;
        return count;
    }

    test::TempDir dir_;
    app::AppContext app_{app::AppOptions{}};
};

TEST_F(EditorWindowScriptBuildTest, TheLibraryFollowsTheSourcesAndABrokenBuildKeepsTheOneThatRuns)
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
        EXPECT_EQ(heldLoad(*window), built);
    }

    test::writeFileBytes(source(), good);
    ASSERT_TRUE(nextBuild(*window));
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Scripts built: 1 behaviours"));
    EXPECT_NE(heldLoad(*window), built);
    // Libraries nothing holds any more are unloaded and their copies deleted.
    EXPECT_EQ(loadedCopies(), 1U);
}

} // namespace
} // namespace orvane::editor
