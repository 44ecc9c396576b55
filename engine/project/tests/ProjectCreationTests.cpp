// Creating projects from templates.

#include <orvane/project/Project.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <orvane/core/JsonText.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneSerializer.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

using test::readFileBytes;
using test::TempDir;
using test::writeFileBytes;

// Cuts to whole seconds, the unit of createdUnix(), so a creation within one second gives equal
// values; the test's bounds are therefore inclusive.
std::int64_t unixSecondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Every path below `root`, relative and sorted, folders ending in '/'.
std::vector<std::string> tree(const std::filesystem::path& root)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // The generic form has '/' between folders on every platform, as the expected lists do.
        std::string path = entry.path().lexically_relative(root).generic_string();
        paths.push_back(entry.is_directory() ? path + "/" : path);
    }
    // The iterator's order is unspecified, so lists can be compared only after sorting.
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(ProjectCreation, LaysOutTheProjectAndItsDescriptor)
{
    const TempDir dir;
    // Starts before the creation, because the end of the test compares the complete list of Info
    // messages.
    const test::LogCapture log;
    // Parents that do not exist yet, and a trailing separator.
    const std::filesystem::path folder = dir / "deep" / "er" / "My Game" / "";
    const std::int64_t before = unixSecondsNow();
    Result<Project> project = Project::create(folder, "My Game", ProjectTemplate::Platformer);
    const std::int64_t after = unixSecondsNow();
    ASSERT_TRUE(project) << project.error().message;

    // The same folder without the trailing separator. The two paths do not compare equal, so the
    // checks below also prove that create() drops the separator.
    const std::filesystem::path root = dir / "deep" / "er" / "My Game";
    EXPECT_EQ(project->rootDir(), root);
    EXPECT_EQ(project->descriptorFile(), root / "My Game.orvane");
    EXPECT_EQ(project->name(), "My Game");
    EXPECT_EQ(project->description(), "");
    EXPECT_EQ(project->engineVersion(), "0.1.0-beta.3");
    EXPECT_EQ(project->defaultScene(), "Content/Scenes/Main.oscene");
    EXPECT_GE(project->createdUnix(), before);
    EXPECT_LE(project->createdUnix(), after);

    // The descriptor takes the project's name, and "Saved/" is there although nothing is in it
    // yet.
    EXPECT_EQ(tree(root), (std::vector<std::string>{"Content/", "Content/Scenes/", "Content/Scenes/Main.oscene",
                                                    "My Game.orvane", "Saved/", "Scripts/", "Scripts/Game.cpp"}));
    EXPECT_EQ(readFileBytes(root / "Scripts" / "Game.cpp"), templateScripts(ProjectTemplate::Platformer)[0].second);

    // Reads the raw JSON instead of going through Project::load, so a key misspelt alike in saving
    // and loading would still show.
    Result<nlohmann::json> descriptor = parseJson(readFileBytes(root / "My Game.orvane"));
    ASSERT_TRUE(descriptor);
    EXPECT_EQ((*descriptor)["engineVersion"], "0.1.0-beta.3");
    EXPECT_EQ((*descriptor)["defaultScene"], "Content/Scenes/Main.oscene");
    EXPECT_EQ((*descriptor)["description"], "");
    EXPECT_EQ((*descriptor)["created"], project->createdUnix());

    // A project can be loaded by its folder or by its descriptor file, with the same result.
    for (const std::filesystem::path& path : {root, root / "My Game.orvane"}) {
        SCOPED_TRACE(path.string());
        Result<Project> loaded = Project::load(path);
        ASSERT_TRUE(loaded) << loaded.error().message;
        EXPECT_EQ(loaded->rootDir(), root);
        EXPECT_EQ(loaded->name(), "My Game");
        EXPECT_EQ(loaded->defaultScene(), project->defaultScene());
        EXPECT_EQ(loaded->createdUnix(), project->createdUnix());
    }
    // The list holds one message, so the two loads above must add nothing at Info level.
    EXPECT_EQ(log.texts(LogLevel::Info), std::vector<std::string>{"created project 'My Game' at " + root.string()});
}

// Creates a project from each catalogue row, loads it back from disk and compares its default
// scene with one built directly in memory.
TEST(ProjectCreation, EveryTemplateLoadsBackWithItsDefaultScene)
{
    for (const ProjectTemplateInfo& info : projectTemplates()) {
        SCOPED_TRACE(info.id);
        const TempDir dir;
        Result<Project> created = Project::create(dir / "Project", "Project", info.value);
        ASSERT_TRUE(created) << created.error().message;
        // The Scripts folder appears just for the template that has script files.
        EXPECT_EQ(std::filesystem::exists(dir / "Project" / "Scripts"), info.value == ProjectTemplate::Platformer);

        // Declared after the creation, so the empty lists expected below are about loading the
        // project and its scene.
        const test::LogCapture log;
        Result<Project> project = Project::load(dir / "Project");
        ASSERT_TRUE(project) << project.error().message;
        Result<std::unique_ptr<Scene>> scene = SceneSerializer::load(project->defaultScenePath());
        ASSERT_TRUE(scene) << scene.error().message;
        EXPECT_EQ(log.texts(LogLevel::Warn), std::vector<std::string>{});
        EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{});

        // The saved scene is the template's scene: same text but for the identifiers.
        const std::unique_ptr<Scene> fresh = createTemplateScene(info.value);
        EXPECT_EQ((*scene)->name(), "Main");
        // Stops here on a different count, before the comparison of two whole documents.
        ASSERT_EQ((*scene)->entityCount(), fresh->entityCount());
        nlohmann::json saved = SceneSerializer::toJson(**scene);
        nlohmann::json built = SceneSerializer::toJson(*fresh);
        for (nlohmann::json* document : {&saved, &built}) {
            for (nlohmann::json& record : (*document)["entities"]) {
                // Each build gives entities fresh identifiers, so these fields differ between the
                // two scenes. Erasing a key that a record lacks does nothing. Parent links are
                // thus not compared, but the order of the entities is.
                record.erase("uuid");
                record.erase("parent");
            }
        }
        EXPECT_EQ(saved, built);
    }
}

// Each case must fail with its exact message and leave the folder tree as it was. The first four
// break the name rule in a folder that does not exist yet; the last two have a valid name but a
// folder already in use.
TEST(ProjectCreation, RefusesWithoutTouchingTheDisk)
{
    struct Case {
        const char* label;
        std::string name;
        std::vector<std::string> existing; // files made in the folder first
        std::string message;               // "{}" stands for the folder
    };
    const std::string invalidName = "invalid project name '{}': use letters, digits, spaces, '-' or '_' (max 64)";
    const std::string notEmpty = "directory '{}' already exists and is not empty";
    // 65 letters is one more than the limit of 64. The hidden file shows that such files count as
    // content too.
    const std::vector<Case> cases = {
        {"65 letters", std::string(65, 'a'), {}, invalidName},
        {"leading space", " Game", {}, invalidName},
        {"leading dot", ".Game", {}, invalidName},
        {"slash", "Game/1", {}, invalidName},
        {"folder holding one hidden file", "Game", {".hidden"}, notEmpty},
        {"folder holding a project", "Game", {"Game.orvane"}, notEmpty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TempDir dir;
        const auto folder = dir / "Game";
        for (const std::string& file : c.existing) {
            // Does nothing when the folder is already there, so a case may list several files. A
            // case without files leaves the folder absent, and the refusal must not create it.
            std::filesystem::create_directory(folder);
            writeFileBytes(folder / file, "keep");
        }
        const std::vector<std::string> before = tree(dir.path());

        Result<Project> project = Project::create(folder, c.name, ProjectTemplate::Platformer);
        ASSERT_FALSE(project);
        std::string expected = c.message;
        // Puts the refused value in place of the two characters "{}": the name for a name error,
        // the folder otherwise. For " Game" the message starts with "invalid project name '
        // Game'".
        expected.replace(expected.find("{}"), 2, c.message == invalidName ? c.name : folder.string());
        EXPECT_EQ(project.error().message, expected);
        // Compares paths, not file contents; a leftover folder or descriptor would show up here.
        EXPECT_EQ(tree(dir.path()), before);
    }
}

TEST(ProjectCreation, AcceptsAnEmptyFolderAndReportsOneThatCannotBeMade)
{
    const TempDir dir;
    std::filesystem::create_directory(dir / "Empty");
    Result<Project> project = Project::create(dir / "Empty", "Game", ProjectTemplate::Empty);
    ASSERT_TRUE(project) << project.error().message;
    // The descriptor is named after the project, "Game", not after its folder, "Empty". The Empty
    // template has no script files, so there is no "Scripts/".
    EXPECT_EQ(tree(dir / "Empty"), (std::vector<std::string>{"Content/", "Content/Scenes/",
                                                             "Content/Scenes/Main.oscene", "Game.orvane", "Saved/"}));

    // A file where a parent folder must go.
    writeFileBytes(dir / "file", "x");
    Result<Project> blocked = Project::create(dir / "file" / "Game", "Game", ProjectTemplate::Empty);
    ASSERT_FALSE(blocked);
    // The end of the message is the system's own text for a path that runs through a regular file.
    EXPECT_EQ(blocked.error().message, "cannot create '" + (dir / "file" / "Game").string() + "': Not a directory");
}

} // namespace
} // namespace orvane
