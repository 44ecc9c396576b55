// Creating projects from the command line, and the README's first commands: create
// a project from a template, then validate it.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/Files.h>

#include "ProgramRun.h"

namespace orvane::app {
namespace {

using test::contains;
using test::ProgramRun;
using test::qtPath;

// Create and validate run as separate programs with a load in this process between them, so what
// they share is the project on disk. Folder and name differ on purpose: the id "basic" gives the
// folder "basic" and the descriptor "basic/Game basic.orvane", so a mix-up of the two shows.
TEST(HeadlessCreate, EveryTemplateMakesAProjectThatLoadsAndValidates)
{
    const ProgramRun run;
    for (const ProjectTemplateInfo& templ : projectTemplates()) {
        SCOPED_TRACE(templ.id);
        const std::string name = std::string("Game ") + templ.id;
        const std::filesystem::path folder = run.work() / templ.id;
        const auto created = run.editor(
            {"--headless", "--create", qtPath(folder), "--template", templ.id, "--name", QString::fromStdString(name)});
        ASSERT_EQ(created.exitCode, 0) << created.err;
        const std::filesystem::path descriptor = folder / (name + ".orvane");
        EXPECT_EQ(created.out, "Created project '" + name + "' at " + descriptor.string() + "\n");

        const Result<Project> loaded = Project::load(descriptor);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
        EXPECT_EQ(loaded->name(), name);
        // Spelled out here, so it has to change together with the engine's version.
        EXPECT_EQ(loaded->engineVersion(), "0.1.0-beta.3");
        EXPECT_TRUE(std::filesystem::is_regular_file(loaded->defaultScenePath()));

        const auto validated = run.editor({"--headless", "--project", qtPath(folder), "--validate"});
        ASSERT_EQ(validated.exitCode, 0) << validated.err;
        // The expected count comes from building the same template in this process, so a template
        // can gain or lose entities without a change here.
        const auto entities = createTemplateScene(templ.value)->entityCount();
        EXPECT_EQ(validated.out,
                  "Project '" + name + "' OK: scene 'Main', " + std::to_string(entities) + " entities\n");
    }
}

// The README's commands, as a new user pastes them: relative paths, no --name.
TEST(HeadlessCreate, TheFolderNamesTheProjectWhenNoNameIsGiven)
{
    const ProgramRun run;
    const auto created = run.editor({"--headless", "--create", "Demo", "--template", "showcase"});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    // The argument is just "Demo", yet the report must carry the whole path under run.work().
    const std::filesystem::path descriptor = run.work() / "Demo/Demo.orvane";
    EXPECT_EQ(created.out, "Created project 'Demo' at " + descriptor.string() + "\n");

    const auto validated = run.editor({"--headless", "--project", "Demo", "--validate"});
    ASSERT_EQ(validated.exitCode, 0) << validated.err;
    EXPECT_TRUE(validated.out.starts_with("Project 'Demo' OK: scene 'Main', ")) << validated.out;

    // Only the last part of the path becomes the name, space included, and the parent folder
    // "nested", which does not exist yet, has to be created on the way.
    const auto spaced = run.editor({"--headless", "--create", qtPath(run.work() / "nested/Space Game")});
    ASSERT_EQ(spaced.exitCode, 0) << spaced.err;
    EXPECT_TRUE(std::filesystem::exists(run.work() / "nested/Space Game/Space Game.orvane"));
}

// A disk that fills up (here the file-size limit of ulimit -f, with its signal at the
// default a shell leaves it at) fails the save with its reason; it does not end the
// program, and no temporary file stays behind.
TEST(HeadlessCreate, AFileSizeLimitFailsTheSaveWithItsReasonInsteadOfEndingTheProgram)
{
    ProgramRun run;
    run.limitFileSize(64);
    const std::filesystem::path folder = run.work() / "Limited";
    const auto created = run.editor({"--headless", "--create", qtPath(folder)});
    // A process ended by SIGXFSZ has no exit code of its own, so a 1 shows that the program
    // outlived the failed write and reported it.
    EXPECT_EQ(created.exitCode, 1) << "the program did not end by itself\n" << created.err;
    EXPECT_TRUE(contains(created.err, "[error] [Headless] failed writing '" + folder.string())) << created.err;
    // This is the system's text for EFBIG, so the message has to pass on the reason of the failed
    // write.
    EXPECT_TRUE(contains(created.err, "': File too large")) << created.err;
    EXPECT_EQ(created.out, "");
    // The iterator throws when the folder does not exist, so the loop also counts on the failed
    // create leaving its folder behind.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        EXPECT_FALSE(contains(entry.path().filename().string(), ".tmp.")) << entry.path();
    }
}

// "Basic" differs from a valid identifier only in its capital. The message is matched up to the
// closing bracket, so a change to the list it prints has to be made here too.
TEST(HeadlessCreate, TemplateIdentifiersAreExactAndTheMessageNamesThree)
{
    const ProgramRun run;
    const auto result = run.editor({"--headless", "--create", "Wrong", "--template", "Basic"});
    // An unknown identifier ends with 2, as command-line errors do; the refusals in the next test
    // end with 1.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(contains(result.err, "[error] [Headless] unknown template 'Basic' (empty, basic, showcase)"))
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(run.work() / "Wrong"));
}

TEST(HeadlessCreate, ANonEmptyFolderOrAnInvalidNameIsRefusedAndLeftAlone)
{
    const ProgramRun run;
    std::filesystem::create_directories(run.work() / "Taken");
    test::writeFileBytes(run.work() / "Taken/notes.txt", "mine");
    struct Case {
        const char* name;
        QStringList args;
    };
    // The second name would lead out of its folder: "Odd" joined with "../Odd.orvane" is
    // "Odd.orvane" beside it. In the third, a path that ends in a slash has an empty last part, so
    // there is nothing to take a name from.
    const Case cases[] = {
        {"non-empty folder", {"--create", "Taken"}},
        {"name not allowed", {"--create", "Odd", "--name", "../Odd"}},
        {"folder gives no name", {"--create", "Trailing/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = run.editor(QStringList{"--headless"} + c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        // Only the level and the category are matched; the wording of each refusal is left open.
        EXPECT_TRUE(contains(result.err, "[error] [Headless] ")) << result.err;
    }
    EXPECT_EQ(test::readFileBytes(run.work() / "Taken/notes.txt"), "mine");
    // The default-constructed iterator is the end, so this counts the entries: 1 means that
    // nothing was added next to notes.txt.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.work() / "Taken"), {}), 1);
    EXPECT_FALSE(std::filesystem::exists(run.work() / "Odd"));
    EXPECT_FALSE(std::filesystem::exists(run.work() / "Trailing"));
}

} // namespace
} // namespace orvane::app
