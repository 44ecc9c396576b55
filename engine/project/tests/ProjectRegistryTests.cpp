// The recent-projects list and its file.

#include <orvane/project/ProjectRegistry.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

using test::readFileBytes;
using test::TempDir;
using test::writeFileBytes;

// Pins ProjectRegistry, a newest-first list that touch() and remove() change in memory, load()
// replaces from a JSON file and save() merges back into that file. Most tests build registries
// over a file in a TempDir, and several objects over one file stand in for separate processes. The
// order of load, change and save matters in those tests, because a save replays the changes made
// on that object and keeps what others wrote. This helper reduces a list to its names in order, so
// that one comparison checks both content and order.
std::vector<std::string> names(const ProjectRegistry& registry)
{
    std::vector<std::string> result;
    for (const RecentProject& entry : registry.entries()) {
        result.push_back(entry.name);
    }
    return result;
}

TEST(ProjectRegistry, StoresItsListInTheUserConfigurationFolder)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Stops the test when the variable is not set, since building a path from a null pointer below
    // would be undefined.
    ASSERT_NE(config, nullptr) << "tests run with a private configuration folder";
    EXPECT_EQ(ProjectRegistry::defaultStorageFile(), std::filesystem::path(config) / "Orvane" / "recent_projects.json");
    // Nothing is saved in this test, so the folder has to exist once the storage path has been
    // asked for.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(config) / "Orvane"));
}

TEST(ProjectRegistry, OneProjectIsOneEntryHoweverItsPathIsWritten)
{
    const TempDir dir;
    std::filesystem::create_directories(dir / "Game");
    ProjectRegistry registry(dir / "recent.json");
    // The first touch uses a relative path and the folder is switched back before the entry is
    // checked. The registry must therefore have made the path absolute during touch(), not later
    // on.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    registry.touch("Game/Game.orvane", "Game");
    std::filesystem::current_path(previous);
    // The folder "Other" does not exist, so the ".." has to be resolved on the text of the path
    // and not by asking the file system. Both touches then name one entry, and the later name
    // replaces the earlier.
    registry.touch(dir / "Other" / ".." / "Game" / "." / "Game.orvane", "Renamed");

    ASSERT_EQ(registry.entries().size(), 1U);
    EXPECT_EQ(registry.entries()[0].path, dir / "Game" / "Game.orvane");
    EXPECT_EQ(registry.entries()[0].name, "Renamed");

    // Letter case makes another entry.
    registry.touch(dir / "game" / "Game.orvane", "Lower");
    EXPECT_EQ(registry.entries().size(), 2U);
}

TEST(ProjectRegistry, TheProjectTouchedLastIsStrictlyTheNewest)
{
    const TempDir dir;
    ProjectRegistry registry(dir / "recent.json");
    registry.touch(dir / "A.orvane", "A");
    registry.touch(dir / "B.orvane", "B");
    registry.touch(dir / "C.orvane", "C");
    registry.touch(dir / "A.orvane", "A");
    registry.touch(dir / "A.orvane", "A again");

    // After A, B and C the list is C, B, A; touching A moves it to the front, and touching it
    // again there changes only its name and time.
    EXPECT_EQ(names(registry), (std::vector<std::string>{"A again", "C", "B"}));
    const auto& entries = registry.entries();
    // The times count whole seconds and these touches follow each other much faster, so plain
    // clock readings could be equal. The strict comparison requires the entry touched last to come
    // out later than the others even then.
    EXPECT_GT(entries[0].lastOpened, entries[1].lastOpened);
    EXPECT_GT(entries[0].lastOpened, entries[2].lastOpened);
}

TEST(ProjectRegistry, KeepsTheNewestSixtyFourEntries)
{
    const TempDir dir;
    ProjectRegistry registry(dir / "recent.json");
    // One touch more than the limit: P0 is the oldest and drops out, which leaves P64 at the front
    // and P1 at the back.
    for (int i = 0; i < 65; ++i) {
        registry.touch(dir / ("P" + std::to_string(i) + ".orvane"), "P" + std::to_string(i));
    }
    ASSERT_EQ(registry.entries().size(), 64U);
    EXPECT_EQ(registry.entries().front().name, "P64");
    EXPECT_EQ(registry.entries().back().name, "P1");
}

TEST(ProjectRegistry, SavesAndLoadsTheSameList)
{
    const TempDir dir;
    // The folder "config" is not created here, so save() has to make it.
    const auto file = dir / "config" / "recent.json";
    ProjectRegistry registry(file);
    registry.touch(dir / "Old" / "Old.orvane", "Old");
    registry.touch(dir / "N\xc3\xa9w" / "New.orvane", "N\xc3\xa9w");
    ASSERT_TRUE(registry.save());

    const auto& saved = registry.entries();
    // Times come from the clock and paths from the temporary folder, so these parts are taken from
    // the entries in memory; the layout, the key order and the unescaped UTF-8 name are fixed
    // text.
    EXPECT_EQ(readFileBytes(file), "{\n"
                                   "  \"projects\": [\n"
                                   "    {\n"
                                   "      \"lastOpened\": " +
                                       std::to_string(saved[0].lastOpened) +
                                       ",\n"
                                       "      \"name\": \"N\xc3\xa9w\",\n"
                                       "      \"path\": \"" +
                                       saved[0].path.string() +
                                       "\"\n"
                                       "    },\n"
                                       "    {\n"
                                       "      \"lastOpened\": " +
                                       std::to_string(saved[1].lastOpened) +
                                       ",\n"
                                       "      \"name\": \"Old\",\n"
                                       "      \"path\": \"" +
                                       saved[1].path.string() +
                                       "\"\n"
                                       "    }\n"
                                       "  ],\n"
                                       "  \"version\": 1\n"
                                       "}\n");

    ProjectRegistry reloaded(file);
    ASSERT_TRUE(reloaded.load());
    // The loop below indexes two entries, so a shorter list has to end the test here.
    ASSERT_EQ(reloaded.entries().size(), 2U);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(reloaded.entries()[i].path, saved[i].path);
        EXPECT_EQ(reloaded.entries()[i].name, saved[i].name);
        EXPECT_EQ(reloaded.entries()[i].lastOpened, saved[i].lastOpened);
    }
}

TEST(ProjectRegistry, LoadsTheUsableEntriesNewestFirst)
{
    const TempDir dir;
    const auto file = dir / "recent.json";
    // An entry that is no object, has no path or has a member of the wrong type is dropped by
    // itself, and the rest of the file still loads. The bare entry lacks name and time and gets an
    // empty name and 0, which sorts it last. Old and Tie share the time 10 and keep their order
    // from the file.
    writeFileBytes(file, R"({"projects": [
        7,
        {"name": "no path"},
        {"path": 3, "name": "path not text"},
        {"path": "/p/a.orvane", "name": 5},
        {"path": "/p/b.orvane", "lastOpened": "yesterday"},
        {"path": "/p/old.orvane", "name": "Old", "lastOpened": 10},
        {"path": "/p/new.orvane", "name": "New", "lastOpened": 20},
        {"path": "/p/bare.orvane"},
        {"path": "/p/tie.orvane", "name": "Tie", "lastOpened": 10}
    ]})");
    ProjectRegistry registry(file);
    ASSERT_TRUE(registry.load());
    EXPECT_EQ(names(registry), (std::vector<std::string>{"New", "Old", "Tie", ""}));
    EXPECT_EQ(registry.entries()[3].path, "/p/bare.orvane");
    EXPECT_EQ(registry.entries()[3].lastOpened, 0);
}

TEST(ProjectRegistry, ReportsACorruptFileAndStartsEmpty)
{
    const TempDir dir;
    const auto file = dir / "recent.json";
    // Covers "projects" being an object, a wrong top level, a missing list, text that is no JSON,
    // an empty file and one that is cut off.
    for (const std::string text : {R"({"projects": {"path": "/p/a.orvane"}})", "[]", "{}", "not json", "",
                                   R"({"projects": [], "version": 1,)"}) {
        SCOPED_TRACE(text);
        writeFileBytes(file, text);
        ProjectRegistry registry(file);
        // Puts an entry into memory first, so the empty list expected below shows that a failed
        // load clears the old entries instead of keeping them.
        registry.touch(dir / "kept in memory until the load.orvane", "X");
        Result<void> loaded = registry.load();
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message, "recent project list '" + file.string() + "' is corrupt");
        EXPECT_TRUE(registry.entries().empty());
        EXPECT_EQ(readFileBytes(file), text) << "the file is left for the next save to replace";
    }

    // A file that does not exist is no error, unlike a corrupt one: the load succeeds, and it too
    // clears what was in memory.
    ProjectRegistry missing(dir / "missing.json");
    missing.touch(dir / "x.orvane", "X");
    EXPECT_TRUE(missing.load());
    EXPECT_TRUE(missing.entries().empty());
}

TEST(ProjectRegistry, RemovesEveryEntryOfAPath)
{
    const TempDir dir;
    const auto file = dir / "recent.json";
    // A hand-edited file may list one project twice.
    writeFileBytes(file, R"({"projects": [
        {"path": "/p/a.orvane", "name": "A1", "lastOpened": 30},
        {"path": "/p/b.orvane", "name": "B", "lastOpened": 20},
        {"path": "/p/a.orvane", "name": "A2", "lastOpened": 10}
    ]})");
    ProjectRegistry registry(file);
    ASSERT_TRUE(registry.load());

    // An unknown path returns false and changes nothing. The names checked next also show that a
    // load keeps both entries of a path listed twice.
    EXPECT_FALSE(registry.remove("/p/c.orvane"));
    EXPECT_EQ(names(registry), (std::vector<std::string>{"A1", "B", "A2"}));
    // The path is normalised before it is compared, so "/p/x/../a.orvane" matches "/p/a.orvane"
    // and takes out both A1 and A2.
    EXPECT_TRUE(registry.remove("/p/x/../a.orvane"));
    EXPECT_EQ(names(registry), std::vector<std::string>{"B"});
}

// The hub and every editor keep a registry over the one file: a save applies only
// the saver's own touches and removals to the file as it is now.
TEST(ProjectRegistry, ASaveKeepsWhatOtherProcessesRecordedMeanwhile)
{
    const TempDir dir;
    const auto file = dir / "recent.json";
    writeFileBytes(file, R"({"projects": [
        {"path": "/p/a.orvane", "name": "A", "lastOpened": 100},
        {"path": "/p/c.orvane", "name": "C", "lastOpened": 50},
        {"path": "/p/d.orvane", "name": "D", "lastOpened": 40},
        {"path": "/p/e.orvane", "name": "E", "lastOpened": 30}
    ]})");
    ProjectRegistry hub(file);
    ProjectRegistry editor(file);
    // Both objects load the same four entries before either changes anything, so the editor does
    // not know of the hub's work until its own save.
    ASSERT_TRUE(hub.load());
    ASSERT_TRUE(editor.load());

    hub.touch("/p/b.orvane", "B");
    hub.touch("/p/c.orvane", "C");
    EXPECT_TRUE(hub.remove("/p/d.orvane"));
    ASSERT_TRUE(hub.save());

    editor.touch("/p/a.orvane", "A");
    EXPECT_TRUE(editor.remove("/p/c.orvane"));
    ASSERT_TRUE(editor.save());

    // B added by the hub stays; C removed by the editor goes, though the hub touched it
    // since; D removed by the hub stays gone; E, which nobody changed, keeps its time.
    const std::vector<std::string> expected{"A", "B", "E"};
    // The editor's own list must match the merged file after the save: it shows B, which it never
    // touched, and no longer shows D.
    EXPECT_EQ(names(editor), expected);
    ProjectRegistry reread(file);
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(names(reread), expected);
    EXPECT_EQ(reread.entries()[2].lastOpened, 30);

    // A second save of the editor applies nothing again: the hub's new removal holds.
    ASSERT_TRUE(hub.load());
    EXPECT_TRUE(hub.remove("/p/a.orvane"));
    ASSERT_TRUE(hub.save());
    // The editor still lists A from its own touch. If that touch were still waiting to be applied,
    // this save would bring back the entry the hub has just removed.
    ASSERT_TRUE(editor.save());
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(names(reread), (std::vector<std::string>{"B", "E"}));
}

// Where two processes touched one project, the later touch keeps its time and name.
TEST(ProjectRegistry, TheLaterOfTwoTouchesOfOneProjectStays)
{
    const TempDir dir;
    const auto file = dir / "recent.json";
    struct Case {
        const char* what;
        std::int64_t otherTime;
        std::string name;
    };
    // Seconds since 1970, far ahead of the clock that touch() reads, so the other process's time
    // wins in the second case.
    constexpr std::int64_t kYear2100 = 4102444800;
    for (const Case& c :
         {Case{"the other touch is older", 100, "Mine"}, Case{"the other touch is newer", kYear2100, "Theirs"}}) {
        SCOPED_TRACE(c.what);
        writeFileBytes(file, R"({"projects": [{"path": "/p/a.orvane", "name": "Old", "lastOpened": 10}]})");
        ProjectRegistry mine(file);
        ASSERT_TRUE(mine.load());
        // Replaces the file after mine has loaded it, which plays the other process. Against the
        // time 100 the touch below is later and "Mine" stays; against the year 2100 it is earlier
        // and "Theirs" stays.
        writeFileBytes(file, R"({"projects": [{"path": "/p/a.orvane", "name": "Theirs", "lastOpened": )" +
                                 std::to_string(c.otherTime) + "}]}");
        mine.touch("/p/a.orvane", "Mine");
        ASSERT_TRUE(mine.save());
        ProjectRegistry reread(file);
        ASSERT_TRUE(reread.load());
        ASSERT_EQ(reread.entries().size(), 1U);
        EXPECT_EQ(reread.entries()[0].name, c.name);
        // The object that saved has to show the winner as well, even where that is not the name it
        // was given itself.
        EXPECT_EQ(mine.entries()[0].name, c.name);
    }
}

TEST(ProjectRegistry, LeavesOutPathsThatJsonTextCannotHold)
{
    const TempDir dir;
    const auto file = dir / "recent.json";
    ProjectRegistry registry(file);
    registry.touch(dir / "Good.orvane", "Good");
    // The byte ff cannot occur in UTF-8, so this path has no form in JSON text. The save leaves
    // the entry out and still succeeds, so one odd path does not cost the user the rest of the
    // list.
    registry.touch(dir / "Bad\xff.orvane", "Bad");
    ASSERT_TRUE(registry.save());

    ProjectRegistry reloaded(file);
    ASSERT_TRUE(reloaded.load());
    EXPECT_EQ(names(reloaded), std::vector<std::string>{"Good"});
}

} // namespace
} // namespace orvane
