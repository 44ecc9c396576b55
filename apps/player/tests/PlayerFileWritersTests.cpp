// The player's per-user files, written while a game runs in a small window on an X
// display of its own, through the cases every writer of a user's file must pass: the
// settings (F11) and the game's saves (a behaviour saving a number every step) replace
// a link at their file instead of writing through it, refuse a FIFO there, and keep
// the old file when the disk is full or the folder read-only, saying so in the log.

#include <orvane/player/PlayerWindow.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/AppContext.h>
#include <orvane/appcommon/VulkanViewport.h>
#include <orvane/core/FileSystem.h>
#include <orvane/project/Project.h>
#include <orvane/project/ProjectTemplate.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/FileWriterChecks.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/ScopedVariable.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

namespace orvane::app {
namespace {

constexpr int kWaitMs = 20000;
constexpr const char* kSaverScript = "local Saver = Behaviour:extend()\n"
                                     "function Saver:update(dt)\n"
                                     "  self.count = (self.count or 0) + 1\n"
                                     "  self:saveNumber('count', self.count)\n"
                                     "end\n"
                                     "return Saver\n";

class PlayerFileWritersTest : public orvane::test::XvfbWindowTest {};

TEST_F(PlayerFileWritersTest, SettingsAndSavesReplaceLinksAndKeepTheOldFileWhenTheyCannotWrite)
{
    const orvane::test::TempDir dataHome;
    const orvane::test::ScopedVariable dataHomeVariable{"XDG_DATA_HOME", dataHome.path().string()};
    const orvane::test::TempDir folder;
    AppOptions options;
    options.validation = true;
    AppContext context(options);
    auto project = Project::create(folder / "Demo", "Demo", ProjectTemplate::Empty);
    ASSERT_TRUE(project.has_value());
    ASSERT_TRUE(fs::writeTextFileAtomic(project->rootDir() / "Scripts/Saver.lua", kSaverScript).has_value());
    auto scene = std::make_unique<Scene>("Start");
    scene->registry().emplace<ScriptComponent>(scene->createEntity("Saver"), ScriptComponent{"Scripts/Saver.lua", {}});

    PlayerWindow player(context, *project, std::move(scene));
    player.show();
    player.viewport().resize(QSize(64, 36));
    const std::filesystem::path saves = player.saveFolder();

    const orvane::test::FileWriter writers[] = {
        {"settings (F11)", saves / "settings.json",
         [&](bool) {
             const orvane::test::LogCapture log;
             // Twice, so the small window is back for the frames of the next writer.
             for (int press = 0; press < 2; ++press) {
                 QKeyEvent event(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
                 QCoreApplication::sendEvent(&player.viewport(), &event);
             }
             return log.texts(LogLevel::Warn, "Player").empty();
         }},
        {"saves (a behaviour)", saves / "save.json",
         [&](bool failureExpected) {
             const orvane::test::LogCapture log;
             const auto written = [&] {
                 return !std::filesystem::is_symlink(saves / "save.json") &&
                        orvane::test::readFileBytes(saves / "save.json").find("count") != std::string::npos;
             };
             const auto failed = [&] { return !log.texts(LogLevel::Error, "Save").empty(); };
             EXPECT_TRUE(QTest::qWaitFor([&] { return failureExpected ? failed() : written(); }, kWaitMs));
             return !failed();
         }},
    };
    for (const auto& writer : writers) {
        orvane::test::checkFileWriter(writer);
    }
    EXPECT_FALSE(player.viewport().hasFailed());
}

} // namespace
} // namespace orvane::app
