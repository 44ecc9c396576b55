/*
 * Loads real test libraries through ScriptModule and follows what happens to their files. A load
 * copies the built library under a numbered name into the load folder and opens the copy; when the
 * last reference to the module goes, the library is unloaded and the copy deleted. The tests check
 * this through the folder's contents and the process's memory map. Numbers run on through the
 * whole process, so tests that need the next name load once and count up from there. The last test
 * carries a running scene from one generation of a library to the next.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/Logger.h>
#include <orvane/core/Platform.h>
#include <orvane/scene/SceneComponents.h>
#include <orvane/script/ScriptModule.h>
#include <orvane/script/ScriptRunner.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include "scripting/GameLibraries.h"
#include "scripting/ScriptScenes.h"

namespace orvane::test {
namespace {

// Above the largest process id Linux hands out (2^22): never a running process.
constexpr std::uint64_t kNeverRunningPid = 4194305;

// Must match the names the loader gives, since tests use it to put files where the next copy will
// go.
std::string copyName(std::uint64_t pid, std::uint32_t number)
{
    return "game-" + std::to_string(pid) + "-" + std::to_string(number) + ".so";
}

// n of a copy named "game-<pid>-<n>.so".
std::uint32_t copyNumberOf(const std::shared_ptr<ScriptModule>& module)
{
    // The stem drops ".so", and the last dash separates the number from the process id:
    // "game-4321-7" gives 7.
    const std::string stem = module->loadedPath().stem().string();
    return static_cast<std::uint32_t>(std::stoul(stem.substr(stem.rfind('-') + 1)));
}

TEST(ScriptModuleLoad, AMissingLibraryOrAFolderIsRefusedWithoutACopy)
{
    GameBuildFolder build;
    // A folder with a library's name shows that existing is not enough; it must be a file. The
    // other path is missing because nothing was built.
    std::filesystem::create_directories(build.root() / "folder.so");
    for (const auto& library : {build.library(), build.root() / "folder.so"}) {
        SCOPED_TRACE(library.string());
        const auto module = ScriptModule::load(library, build.loadFolder());
        ASSERT_FALSE(module.has_value());
        EXPECT_EQ(module.error().message,
                  "game library " + library.string() + " does not exist (build the scripts first)");
        EXPECT_TRUE(build.loadedFiles().empty());
    }
}

TEST(ScriptModuleLoad, EachLoadGetsItsOwnNumberedCopyThatItsModuleDeletes)
{
    GameBuildFolder build;
    build.build("behaviours");
    LogCapture log;
    auto first = ScriptModule::load(build.library(), build.loadFolder());
    // Both modules are alive at once and come from the same file. The Linux loader hands back the
    // library it already has when asked for the same file again, so separate copies are what makes
    // the second load independent.
    auto second = ScriptModule::load(build.library(), build.loadFolder());
    ASSERT_TRUE(first.has_value()) << first.error().message;
    ASSERT_TRUE(second.has_value()) << second.error().message;

    const std::uint32_t number = copyNumberOf(*first);
    EXPECT_EQ(copyNumberOf(*second), number + 1);
    const std::uint32_t pid = platform::currentProcessId();
    // The folder's names come sorted as text ("-10.so" before "-9.so"), and earlier
    // tests in this process decide where the numbers start: the expected names are
    // sorted the same way.
    std::vector<std::string> copies = {copyName(pid, number), copyName(pid, number + 1)};
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(build.loadedFiles(), copies);
    EXPECT_EQ((*first)->loadedPath(), build.loadFolder() / copyName(pid, number));
    EXPECT_TRUE(mappedIntoProcess((*first)->loadedPath()));
    EXPECT_FALSE(mappedIntoProcess(build.library())); // the built file itself is never loaded

    // The names keep a fixed order, and find returns the position in it: TimerProbe is 1. Case
    // matters, so "mover" is not found and gives -1.
    EXPECT_EQ((*first)->names(), (std::vector<std::string>{"Mover", "TimerProbe", "SlotProbe"}));
    EXPECT_EQ((*first)->find("TimerProbe"), 1);
    EXPECT_EQ((*first)->find("mover"), -1);
    EXPECT_EQ(log.texts(LogLevel::Info, "Script"),
              (std::vector<std::string>{"loaded game.so (3 behaviours)", "loaded game.so (3 behaviours)"}));

    // Copied before the reset, because the module that knows the path is gone afterwards.
    const std::filesystem::path firstCopy = (*first)->loadedPath();
    // Resets the shared pointer inside the result, which was the module's last reference, so
    // unloading happens right here.
    first->reset();
    EXPECT_EQ(build.loadedFiles(), std::vector<std::string>{copyName(pid, number + 1)});
    EXPECT_FALSE(mappedIntoProcess(firstCopy));
    // The second module must still be loaded: ending one load may not touch the copy of another.
    EXPECT_TRUE(mappedIntoProcess((*second)->loadedPath()));
}

// The copies' names are easy to guess: a link planted at the next one (in a project
// from elsewhere) must not have the library written through it over a file of the
// user's.
TEST(ScriptModuleLoad, ALinkAtTheCopysNameIsNeverWrittenThrough)
{
    GameBuildFolder build;
    build.build("behaviours");
    auto first = ScriptModule::load(build.library(), build.loadFolder());
    ASSERT_TRUE(first.has_value()) << first.error().message;
    // This load serves to learn the current number; the next one will use number + 1.
    const std::uint32_t number = copyNumberOf(*first);
    first->reset();
    const test::TempDir outside;
    writeFileBytes(outside / "profile", "the user's profile");
    const std::filesystem::path planted = build.loadFolder() / copyName(platform::currentProcessId(), number + 1);
    std::filesystem::create_symlink(outside / "profile", planted);

    const auto second = ScriptModule::load(build.library(), build.loadFolder());
    // The load fails instead of moving on to another number, and the message names the path that
    // is taken.
    ASSERT_FALSE(second.has_value());
    EXPECT_TRUE(second.error().message.ends_with("'" + planted.string() + "' already exists"))
        << second.error().message;
    // Neither end of the link may change: the target keeps its text, and the link stays where it
    // was.
    EXPECT_EQ(readFileBytes(outside / "profile"), "the user's profile");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
}

// An ended process that had this process's id (ids come round again, in containers
// at once) may have left copies at the names this one hands out next.
TEST(ScriptModuleLoad, ACopyLeftByAnEndedProcessWithThisProcesssIdIsReplaced)
{
    GameBuildFolder build;
    build.build("behaviours");
    auto first = ScriptModule::load(build.library(), build.loadFolder());
    ASSERT_TRUE(first.has_value()) << first.error().message;
    const std::uint32_t number = copyNumberOf(*first);
    first->reset();
    const std::filesystem::path left = build.loadFolder() / copyName(platform::currentProcessId(), number + 1);
    // An ordinary file at the next name, unlike the link in the test before, may be overwritten.
    writeFileBytes(left, "a copy of an ended process");

    const auto second = ScriptModule::load(build.library(), build.loadFolder());
    ASSERT_TRUE(second.has_value()) << second.error().message;
    EXPECT_EQ(copyNumberOf(*second), number + 1);
    // The text was far shorter than a library, so equal sizes show that the built file has taken
    // its place.
    EXPECT_EQ(std::filesystem::file_size(left), std::filesystem::file_size(build.library()));
}

TEST(ScriptModuleLoad, ARefusedLibraryIsUnloadedAndItsCopyDeleted)
{
    // The cases fail at different points: two can be opened but have the wrong ABI number or lack
    // entry points, and the third is not a library at all. In each of them neither a copy nor a
    // mapping may remain.
    struct Case {
        const char* module; // a test module, or nullptr for a file that is no library
        std::string message; // after the library's path
    };
    const std::vector<Case> cases = {
        {"abi3", " uses scripting ABI 3, this editor 4 - rebuild the scripts"},
        {"no_collision", " is not a Orvane game library (entry points missing)"},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module != nullptr ? c.module : "not a library");
        // A fresh folder for each case, so whatever is found in it was left by that case.
        GameBuildFolder build;
        if (c.module != nullptr) {
            build.build(c.module);
        } else {
            writeFileBytes(build.library(), "not a shared library");
        }
        const auto module = ScriptModule::load(build.library(), build.loadFolder());
        ASSERT_FALSE(module.has_value());
        const std::string& message = module.error().message;
        if (c.module != nullptr) {
            EXPECT_EQ(message, build.library().string() + c.message);
        } else {
            // The rest of this message is the system's own text, so the test checks the beginning
            // and that something follows.
            EXPECT_TRUE(message.starts_with("cannot load " + build.library().string() + ": ")) << message;
            EXPECT_GT(message.size(), ("cannot load " + build.library().string() + ": ").size());
        }
        EXPECT_TRUE(build.loadedFiles().empty());
        // The check looks for the text anywhere in a line of the map, so the folder's path finds
        // any copy inside it.
        EXPECT_FALSE(mappedIntoProcess(build.loadFolder()));
    }
}

TEST(ScriptModuleLoad, ALibraryWithoutBehavioursLoads)
{
    GameBuildFolder build;
    build.build("empty");
    LogCapture log;
    const auto module = ScriptModule::load(build.library(), build.loadFolder());
    ASSERT_TRUE(module.has_value()) << module.error().message;
    // No behaviours is a valid state, not an error: the module loads with an empty list and says
    // so in the log.
    EXPECT_TRUE((*module)->names().empty());
    EXPECT_EQ((*module)->find(""), -1);
    EXPECT_EQ(log.texts(LogLevel::Info, "Script"), std::vector<std::string>{"loaded game.so (0 behaviours)"});
}

TEST(ScriptModuleLoad, AFailedCopyIsReported)
{
    GameBuildFolder build;
    build.build("behaviours");
    // A plain file where the load folder should be, so no copy can be created beneath it.
    const std::filesystem::path notAFolder = build.root() / "file";
    writeFileBytes(notAFolder, "x");
    const auto module = ScriptModule::load(build.library(), notAFolder);
    ASSERT_FALSE(module.has_value());
    // Ends after the process id, as the copy's number depends on how many loads ran before.
    const std::string expected = "cannot copy " + build.library().string() + " to " + (notAFolder / "game-").string() +
                                 std::to_string(platform::currentProcessId()) + "-";
    EXPECT_TRUE(module.error().message.starts_with(expected)) << module.error().message;
}

TEST(ScriptModuleLoad, CopiesLeftByEndedProcessesAreDeletedAndNothingElse)
{
    GameBuildFolder build;
    build.build("behaviours");
    const std::string dead = std::to_string(kNeverRunningPid);
    const std::string live = std::to_string(platform::currentProcessId());
    // Names of the right form whose process is not running. The second id has 20 digits and is
    // larger than 64 bits can hold, so an id that cannot be read as a number must count as ended
    // too.
    const std::vector<std::string> stale = {
        "game-" + dead + "-1.so",
        "game-99999999999999999999-2.so", // no process has such an id
    };
    // Each name misses one condition for deletion: either its process is alive, or it differs from
    // "game-<id>-<number>.so" by an extra ending, a missing or non-numeric part, another extension
    // or another prefix. The number 100000 is high enough not to meet the one the next load gets.
    const std::vector<std::string> kept = {
        "game-" + live + "-100000.so", // this process's
        "game-1-3.so",                 // the first process runs as long as the system
        "game-" + dead + "-1.so.bak",
        "game-" + dead + "-x.so",
        "game--1.so",
        "game-" + dead + "-.so",
        "game-" + dead + "-1-2.so",
        "game-" + dead + "-1.dll",
        "other-" + dead + "-1.so",
        "notes.txt",
    };
    // A folder with a perfectly matching name. Creating it also creates the load folder that the
    // files below are written to.
    std::filesystem::create_directories(build.loadFolder() / ("game-" + dead + "-7.so"));
    for (const auto& names : {stale, kept}) {
        for (const std::string& name : names) {
            writeFileBytes(build.loadFolder() / name, "old copy");
        }
    }

    // Loading is what triggers the clean-up, so the leftovers have to be in place before it.
    const auto module = ScriptModule::load(build.library(), build.loadFolder());
    ASSERT_TRUE(module.has_value()) << module.error().message;

    std::vector<std::string> expected = kept;
    expected.push_back("game-" + dead + "-7.so"); // a folder, not a copy
    // The new copy lies in the same folder and must survive the clean-up of its own load.
    expected.push_back((*module)->loadedPath().filename().string());
    // loadedFiles returns sorted names, so the expected ones need the same order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(build.loadedFiles(), expected);
}

TEST(ScriptModuleLoad, AReloadedLibraryReplacesTheOldGenerationWhichIsThenUnloaded)
{
    GameBuildFolder build;
    build.build("behaviours");
    auto first = ScriptModule::load(build.library(), build.loadFolder());
    ASSERT_TRUE(first.has_value()) << first.error().message;
    // Moved, not copied: with a second reference left in the result, resetting v1 below would not
    // unload the library.
    std::shared_ptr<ScriptModule> v1 = std::move(*first);

    Scene scene("reload");
    const Entity mover = addScripted(scene, "mover", "Mover");
    // Starts after the first load, so that load's message is not among the texts compared below.
    LogCapture log;
    {
        // The inner scope ends the runner before the last check, which reads what its instances
        // log when they are destroyed.
        ScriptRunner runner(scene, v1, nullptr);
        runner.update(kScriptStep, 0.0);
        // Mover advances x by 1 with each update, so the position counts the updates across both
        // generations.
        EXPECT_EQ(scene.registry().get<TransformComponent>(mover).position.x, 1.0f);

        // The rebuild overwrites the built file; the running generation keeps its copy.
        build.build("behaviours_v2");
        auto second = ScriptModule::load(build.library(), build.loadFolder());
        ASSERT_TRUE(second.has_value()) << second.error().message;
        // Its own classes only: nothing of the first generation's registry leaks in.
        EXPECT_EQ((*second)->names(), (std::vector<std::string>{"Mover", "TimerProbe", "SlotProbe", "Extra"}));
        EXPECT_EQ(v1->names().size(), 3u);

        // The log shows the order: the old instance is destroyed by the old library's code, which
        // must still be loaded then, before the new instances are counted.
        runner.reload(*second);
        EXPECT_EQ(log.texts(LogLevel::Info, "Script"),
                  (std::vector<std::string>{"loaded game.so (4 behaviours)", "Mover destroyed by generation 1",
                                            "reloaded: 1 behaviour instances"}));
        runner.update(kScriptStep, kScriptStep);
        // The new instance started where the old one left the entity.
        EXPECT_EQ(scene.registry().get<TransformComponent>(mover).position.x, 2.0f);

        const std::filesystem::path oldCopy = v1->loadedPath();
        // Still mapped after the reload, because v1 holds the last reference to the old module.
        EXPECT_TRUE(mappedIntoProcess(oldCopy));
        v1.reset(); // the runner let go of it at the reload
        EXPECT_FALSE(mappedIntoProcess(oldCopy));
        EXPECT_FALSE(std::filesystem::exists(oldCopy));
        EXPECT_TRUE(mappedIntoProcess((*second)->loadedPath()));
    }
    // Written as the runner went out of scope, so the second library was still loaded when its
    // instance was destroyed.
    EXPECT_EQ(log.texts(LogLevel::Info, "Script").back(), "Mover destroyed by generation 2");
}

} // namespace
} // namespace orvane::test
