// An exported game on its own: the platformer exported beside a runtime made of
// links to this build's programs and libraries starts through its run.sh on this
// test's X display and shows its window.

#include <filesystem>
#include <string>

#include <QImage>

#include <gtest/gtest.h>

#include <orvane/appcommon/GameExport.h>
#include <orvane/core/Platform.h>
#include <orvane/test/WindowTest.h>

#include "ProgramRun.h"

namespace orvane::app {
namespace {

namespace fs = std::filesystem;
using orvane::test::ProgramRun;

class ExportedGameTest : public orvane::test::XvfbWindowTest {};

TEST_F(ExportedGameTest, ThePlatformerStartsThroughItsRunScript)
{
    ProgramRun run;
    ASSERT_EQ(run.editor({"--headless", "--create", "Jump", "--template", "platformer"}).exitCode, 0);

    // The runtime an install would hold, as links to what this build made.
    const fs::path built = fs::path(orvane::test::kEditorProgram).parent_path();
    const fs::path runtime = run.work() / "install";
    fs::create_directories(runtime / "bin");
    for (const fs::directory_entry& entry : fs::directory_iterator(built)) {
        const std::string name = entry.path().filename().string();
        if (name == "orvane-editor" || name == "shaders" || (name.starts_with("lib") && name.ends_with(".so"))) {
            fs::create_symlink(entry.path(), runtime / "bin" / name);
        }
    }

    const auto script = exportGame({run.work() / "Jump", "Jump", run.work() / "Shipped", runtime, {}, nullptr});
    ASSERT_TRUE(script.has_value()) << script.error().message;
    EXPECT_EQ(fs::status(*script).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    run.set("DISPLAY", QString::fromStdString(platform::environmentVariable("DISPLAY").value_or("")));
    run.set("QT_QPA_PLATFORM", "xcb");
    run.set("ORVANE_UI_SNAPSHOT", orvane::test::qtPath(run.work() / "shot"));
    run.set("ORVANE_UI_SNAPSHOT_DELAY_MS", "1500");
    run.set("ORVANE_UI_SNAPSHOT_QUIT", "1");
    // Started from elsewhere: the script finds its game beside itself.
    const auto played = run.run(script->c_str(), {}, run.work() / "install");
    ASSERT_EQ(played.exitCode, 0) << played.err;
    EXPECT_TRUE(orvane::test::contains(played.err, "running 'Jump' (")) << played.err;
    EXPECT_EQ(QImage(orvane::test::qtPath(run.work() / "shot_0.png")).size(), QSize(1280, 720));
}

} // namespace
} // namespace orvane::app
