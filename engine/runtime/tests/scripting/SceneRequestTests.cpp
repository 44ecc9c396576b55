/*
 * Checks the requests by which scripts spawn prefabs, change the scene and steer the game menu.
 * The fixture makes a temporary project with one scene file and sets it as the runner's project
 * root. Spawning creates the entities during the call, whereas scene and menu requests are stored
 * in the runner until someone takes them, which also clears them. Refused paths are compared with
 * the exact warning in the log.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include "scripting/CallbackFixture.h"

namespace orvane::test {
namespace {

class SceneRequests : public CallbackTest {
protected:
    SceneRequests()
    {
        runner.setProjectRoot(project.path());
        std::filesystem::create_directories(project.path() / "Scenes");
        // An empty object is enough, as a scene request depends on the path and on the file being
        // there.
        writeFileBytes(project.path() / "Scenes" / "Level 2.oscene", "{}");
    }

    TempDir project;
};

TEST_F(SceneRequests, SpawnReadsAPrefabOnceAndPlacesItsRoot)
{
    const auto file = project.path() / "Prefabs" / "Crate.oprefab";
    ASSERT_TRUE(writeScriptedPrefab(file, "crate", "Probe"));
    const float position[3] = {1.0f, 2.0f, 3.0f};
    const std::uint64_t first = api->spawn(user(), "Prefabs/Crate.oprefab", position);
    ASSERT_NE(first, script::kNoEntity);
    // The entity is in the low 32 bits of the handle.
    const Entity root{static_cast<std::uint32_t>(first)};
    EXPECT_EQ(scene.nameOf(root), "crate");
    EXPECT_EQ(scene.registry().get<TransformComponent>(root).position, glm::vec3(1.0f, 2.0f, 3.0f));
    // Column 3 of the matrix holds the translation. No update has run yet, so the spawn itself
    // must have brought the world transform up to date.
    EXPECT_EQ(scene.registry().get<WorldTransformComponent>(root).matrix[3].y, 2.0f);

    // The document is kept: the file is not read again.
    std::filesystem::remove(file);
    const std::uint64_t second = api->spawn(user(), "Prefabs/Crate.oprefab", nullptr);
    ASSERT_NE(second, script::kNoEntity);
    EXPECT_NE(second, first);
    // Without a position the root is at the origin; the first crate's position must not have stuck
    // to the kept document.
    EXPECT_EQ(scene.registry().get<TransformComponent>(Entity{static_cast<std::uint32_t>(second)}).position,
              glm::vec3(0.0f));

    // Both start with the step's end.
    runner.update(kScriptStep, kScriptStep);
    // The two crates, each with its Probe script, and the one instance the fixture already had.
    EXPECT_EQ(runner.instanceCount(), 3u);
}

TEST_F(SceneRequests, SpawnRefusesPathsOutsideTheProjectAndReportsBadFiles)
{
    writeFileBytes(project.path() / "broken.oprefab", "not a prefab");
    // Paths are judged by where they lead: the second one starts in a project folder but climbs
    // out of it. Backslashes count as separators too. The last case passes the path check and
    // fails on its content, hence the different warning.
    struct Case {
        const char* path;
        std::string warning;
    };
    for (const Case& c : {
             Case{"../outside.oprefab", "spawn: '../outside.oprefab' must be a prefab inside the project"},
             Case{"Prefabs/../../outside.oprefab",
                  "spawn: 'Prefabs/../../outside.oprefab' must be a prefab inside the project"},
             Case{"..\\outside.oprefab", "spawn: '..\\outside.oprefab' must be a prefab inside the project"},
             Case{"/etc/passwd", "spawn: '/etc/passwd' must be a prefab inside the project"},
             Case{"", "spawn: '' must be a prefab inside the project"},
             Case{"broken.oprefab", "spawn: broken.oprefab is not a Orvane prefab"},
         }) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        EXPECT_EQ(api->spawn(user(), c.path, nullptr), script::kNoEntity);
        EXPECT_EQ(log.texts(LogLevel::Warn, "Script"), std::vector<std::string>{c.warning});
    }
    // A null path is refused like the others.
    EXPECT_EQ(api->spawn(user(), nullptr, nullptr), script::kNoEntity);
}

TEST_F(SceneRequests, LoadSceneChecksThePathAndTheLaterRequestWins)
{
    // The accepted spellings all come out as "Scenes/Level 2.oscene". In the third, "." and
    // "Other/.." cancel out as text, without a folder named Other existing. A path of the wrong
    // form is quoted as the script wrote it, while the warning about a missing file shows the
    // cleaned path with forward slashes.
    struct Case {
        const char* path;
        int result;
        std::string warning; // empty: none
    };
    for (const Case& c : {
             Case{"Scenes/Level 2.oscene", 1, ""},
             Case{"Scenes\\Level 2.oscene", 1, ""},
             Case{"Scenes/./Other/../Level 2.oscene", 1, ""},
             Case{"../Level.oscene", 0, "loadScene: '../Level.oscene' must be a .oscene file inside the project"},
             Case{"Scenes/Level 2.json", 0,
                  "loadScene: 'Scenes/Level 2.json' must be a .oscene file inside the project"},
             Case{"/abs/Level.oscene", 0, "loadScene: '/abs/Level.oscene' must be a .oscene file inside the project"},
             Case{"", 0, "loadScene: '' must be a .oscene file inside the project"},
             Case{"Scenes/Missing.oscene", 0, "loadScene: Scenes/Missing.oscene does not exist"},
             Case{"Scenes\\Missing.oscene", 0, "loadScene: Scenes/Missing.oscene does not exist"},
         }) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        EXPECT_EQ(api->loadScene(user(), c.path), c.result);
        EXPECT_EQ(log.texts(LogLevel::Warn, "Script"),
                  c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
        // Taking the request in every round keeps one case from showing up in the next; a refused
        // path must leave nothing to take.
        EXPECT_EQ(runner.takeSceneRequest(), c.result == 1 ? "Scenes/Level 2.oscene" : "");
    }
    EXPECT_EQ(api->loadScene(user(), nullptr), 0);

    // The second file must exist, or its request would be refused and could not replace the first.
    writeFileBytes(project.path() / "Scenes" / "Level 3.oscene", "{}");
    EXPECT_EQ(api->loadScene(user(), "Scenes/Level 2.oscene"), 1);
    EXPECT_EQ(api->loadScene(user(), "Scenes/Level 3.oscene"), 1);
    EXPECT_EQ(runner.takeSceneRequest(), "Scenes/Level 3.oscene");
    EXPECT_EQ(runner.takeSceneRequest(), "");
}

TEST_F(SceneRequests, GameMenuRequestsAreTakenOnceAndTheOpenStateIsReported)
{
    // The result is whether the menu is open, not whether the request was accepted.
    EXPECT_EQ(api->gameMenu(user(), 1), 0);
    runner.setMenuOpen(true);
    EXPECT_EQ(api->gameMenu(user(), 1), 1);
    // Operation 0 asks for the state and leaves the pending request alone: 1 can still be taken
    // afterwards, once, although it was made twice.
    EXPECT_EQ(api->gameMenu(user(), 0), 1);
    EXPECT_EQ(runner.takeMenuRequest(), 1);
    EXPECT_EQ(runner.takeMenuRequest(), 0);
    EXPECT_EQ(api->gameMenu(user(), 0), 1);
    EXPECT_EQ(api->gameMenu(user(), 2), 1);
    EXPECT_EQ(runner.takeMenuRequest(), 2);
    // Without a user pointer the answer is 0, even while the menu is open.
    EXPECT_EQ(api->gameMenu(nullptr, 0), 0);
}

using RootlessRequests = CallbackTest;

TEST_F(RootlessRequests, WithoutAProjectNothingSpawnsAndScenesAreNotLookedFor)
{
    LogCapture log;
    EXPECT_EQ(api->spawn(user(), "Prefabs/Crate.oprefab", nullptr), script::kNoEntity);
    // Spawning without a project fails silently, unlike the refused paths above.
    EXPECT_TRUE(log.messages().empty());
    // With no root there is nowhere to look for the file, so the request is accepted as it stands.
    EXPECT_EQ(api->loadScene(user(), "Scenes/Anywhere.oscene"), 1);
    EXPECT_EQ(runner.takeSceneRequest(), "Scenes/Anywhere.oscene");
}

} // namespace
} // namespace orvane::test
