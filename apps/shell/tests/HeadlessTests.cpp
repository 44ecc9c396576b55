// The headless run as a whole: the device report, the order of its actions, and
// how a project that cannot be loaded ends the run.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>

#include "ProgramRun.h"

namespace orvane::app {
namespace {

using test::contains;
using test::ProgramRun;

// Standard output must open with the engine line followed by the loader line, so nothing may be
// printed before them. The engine line is compared literally, including the build type, and the
// same text must also reach the log on standard error.
TEST(Headless, ReportsTheEngineAndTheDevices)
{
    const ProgramRun run;
    const auto result = run.editor({"--headless"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Orvane Engine 0.1.0-beta.3 (Release)\nVulkan loader: 1.")) << result.out;
    EXPECT_TRUE(contains(result.out, "llvmpipe")) << result.out;
    EXPECT_TRUE(contains(result.out, "    status: SUITABLE\n")) << result.out;
    EXPECT_TRUE(contains(result.err, "[info] [App] Orvane Engine 0.1.0-beta.3 (Release)")) << result.err;
}

TEST(Headless, WithoutAVulkanDriverTheReportSaysSoAndExitsWithTwo)
{
    ProgramRun run;
    // No manifest exists at this path, so the loader finds no driver. VK_DRIVER_FILES has to go as
    // well, because the loader prefers it to VK_ICD_FILENAMES and would still find a driver
    // through it.
    run.set("VK_ICD_FILENAMES", "/nonexistent/orvane-missing-icd.json");
    run.unset("VK_DRIVER_FILES");
    const auto result = run.editor({"--headless", "--info"});
    // Code 2 sets a missing driver apart from a project that fails to load, which ends with 1.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.out.starts_with("Orvane Engine 0.1.0-beta.3 (Release)\nVulkan unavailable: ")) << result.out;
}

TEST(Headless, RunsItsActionsInOrderInOneCall)
{
    const ProgramRun run;
    ASSERT_EQ(run.editor({"--headless", "--create", "First", "--template", "empty"}).exitCode, 0);
    const auto result = run.editor({"--headless", "--info", "--create", "Second", "--project", "First", "--validate"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto report = result.out.find("status: SUITABLE");
    const auto created = result.out.find("Created project 'Second' at ");
    const auto validated = result.out.find("Project 'First' OK: scene 'Main', ");
    // find() returns npos, the largest value, for missing text. A missing report is caught here
    // and a missing validation by its own check below. The creation line needs none: as npos it
    // would pass the first comparison but could not be less than the validation's position.
    EXPECT_NE(report, std::string::npos) << result.out;
    EXPECT_LT(report, created) << result.out;
    EXPECT_NE(validated, std::string::npos) << result.out;
    EXPECT_LT(created, validated) << result.out;
}

TEST(Headless, AProjectOrSceneThatCannotBeLoadedFailsWithTheLoadError)
{
    const ProgramRun run;
    const auto& work = run.work();
    // A descriptor whose name would lead outside the project is refused before
    // any path is made from it.
    std::filesystem::create_directories(work / "Escape");
    test::writeFileBytes(
        work / "Escape/Escape.orvane",
        R"({"format": "orvane.project", "version": 1, "name": "../../Stolen", "defaultScene": "Content/Scenes/Main.oscene"})");
    // Nor may its default scene lie outside the project.
    ASSERT_EQ(run.editor({"--headless", "--create", "Victim"}).exitCode, 0);
    // The Victim project is created for real, so the path leads to a project's scene and the
    // refusal has to come from where that scene lies.
    std::filesystem::create_directories(work / "Outside");
    test::writeFileBytes(
        work / "Outside/Outside.orvane",
        R"({"format": "orvane.project", "version": 1, "name": "Outside", "defaultScene": "../Victim/Content/Scenes/Main.oscene"})");
    ASSERT_EQ(run.editor({"--headless", "--create", "NoScene"}).exitCode, 0);
    // The descriptor stays as created; only the scene file it names is gone.
    std::filesystem::remove(work / "NoScene/Content/Scenes/Main.oscene");

    struct Case {
        const char* name;
        QString project;
        // Text that must occur somewhere in standard error; a bare prefix asks only that the
        // headless run logged an error.
        std::string error;
    };
    const Case cases[] = {
        {"no project there", "Missing", "[error] [Headless] "},
        {"unsafe name", "Escape", "[error] [Headless] project '"},
        {"default scene missing", "NoScene", "[error] [Headless] "},
        {"default scene outside", "Outside",
         "[error] [Headless] project 'Outside' names a default scene outside its folder: "
         "'../Victim/Content/Scenes/Main.oscene'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = run.editor({"--headless", "--project", c.project, "--validate"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(contains(result.err, c.error)) << result.err;
        EXPECT_FALSE(contains(result.out, " OK: ")) << result.out;
    }
    // The table's prefix for this project would also match the message about a default scene
    // outside the folder, so the actual reason is checked separately.
    EXPECT_TRUE(contains(run.editor({"--headless", "--project", "Escape", "--validate"}).err, "has an invalid name"));
    // From work/Escape the name climbs two folders and would put Stolen.orvane beside the work
    // folder; from one folder deeper it would end in work itself. Both places must stay empty.
    EXPECT_FALSE(std::filesystem::exists(work / "Stolen.orvane"));
    EXPECT_FALSE(std::filesystem::exists(work.parent_path() / "Stolen.orvane"));
}

} // namespace
} // namespace orvane::app
