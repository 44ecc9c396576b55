#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/FileSystem.h>
#include <orvane/core/Logger.h>
#include <orvane/runtime/SaveData.h>
#include <orvane/test/Fifo.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

namespace orvane::runtime_tests {
namespace {

using namespace std::chrono_literals;

void writeFile(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

std::string fileText(const std::filesystem::path& file)
{
    return fs::readTextFile(file).value_or("<missing>");
}

// A steady clock the test moves by hand.
struct ManualClock {
    SaveData::TimePoint now{};
    SaveData::Clock function()
    {
        return [this] { return now; };
    }
};

TEST(SaveData, LoadsNumbersAndTextsAndDropsOtherValues)
{
    test::TempDir dir;
    const auto file = dir / "save.json";
    writeFile(file, R"({"coins": 3, "name": "Ada", "big": 18446744073709551615, "ratio": 0.5,)"
                    R"( "won": true, "items": [1], "none": null, "nested": {"a": 1}})");
    {
        SaveData save(dir.path(), "save.json");
        EXPECT_EQ(save.number("coins"), 3.0);
        EXPECT_EQ(save.text("name"), "Ada");
        EXPECT_EQ(save.number("ratio"), 0.5);
        EXPECT_TRUE(save.number("big").has_value());
        for (const char* dropped : {"won", "items", "none", "nested"}) {
            EXPECT_FALSE(save.has(dropped)) << dropped;
        }
        EXPECT_FALSE(save.isDirty());
        save.setText("name", "Bob");
    }
    // The rewritten file: keys in byte order, whole numbers with ".0", final newline.
    EXPECT_EQ(fileText(file), "{\n  \"big\": 1.8446744073709552e+19,\n  \"coins\": 3.0,\n  \"name\": \"Bob\",\n"
                              "  \"ratio\": 0.5\n}\n");
}

TEST(SaveData, ChangesThatKeepTheValueDoNotDirtyAndTypesReplaceEachOther)
{
    SaveData memory("", ""); // an empty path keeps the values in memory and never writes
    memory.setNumber("n", 3.0);
    EXPECT_TRUE(memory.flush());
    EXPECT_EQ(memory.number("n"), 3.0);

    test::TempDir dir;
    SaveData onDisk(dir.path(), "s.json");
    onDisk.setNumber("n", 3.0);
    onDisk.setText("t", "a");
    ASSERT_TRUE(onDisk.flush());
    ASSERT_FALSE(onDisk.isDirty());
    onDisk.setNumber("n", 3.0);
    onDisk.setText("t", "a");
    onDisk.erase("missing");
    EXPECT_FALSE(onDisk.isDirty());

    onDisk.setText("n", "three");
    EXPECT_TRUE(onDisk.isDirty());
    EXPECT_EQ(onDisk.number("n"), std::nullopt);
    EXPECT_EQ(onDisk.text("n"), "three");
    onDisk.setNumber("t", 1.0);
    EXPECT_EQ(onDisk.text("t"), std::nullopt);
    EXPECT_EQ(onDisk.number("t"), 1.0);
    onDisk.clear();
    EXPECT_FALSE(onDisk.has("n"));
}

TEST(SaveData, WritesAtMostOncePerSecondFromTheLastWrite)
{
    test::TempDir dir;
    const auto file = dir / "Saved" / "GameSave.json"; // the folder does not exist yet
    ManualClock clock;
    SaveData save(dir.path(), "Saved/GameSave.json", clock.function());
    int writes = 0;
    std::string lastSeen;
    // A value changing at every 60 Hz step for 3 s.
    for (int step = 0; step < 180; ++step) {
        save.setNumber("step", step);
        save.flushIfDue();
        const std::string now = fileText(file);
        if (now != lastSeen) {
            ++writes;
            lastSeen = now;
            if (writes == 1) {
                EXPECT_EQ(step, 0) << "the first change is written at once";
            }
        }
        clock.now += std::chrono::nanoseconds(1s) / 60;
    }
    EXPECT_GE(writes, 3);
    EXPECT_LE(writes, 4);
    EXPECT_TRUE(save.isDirty());
    ASSERT_TRUE(save.flush());
    EXPECT_EQ(SaveData(dir.path(), "Saved/GameSave.json").number("step"), 179.0);
}

TEST(SaveData, RetriesAFailedWriteAtTheNextStep)
{
    test::TempDir dir;
    const auto blocker = dir / "blocker";
    writeFile(blocker, "a file where a folder must be");
    test::LogCapture log;
    ManualClock clock;
    {
        SaveData save(dir.path(), "blocker/save.json", clock.function());
        save.setNumber("x", 1.0);
        EXPECT_FALSE(save.flush());
        save.flushIfDue();
        save.flushIfDue();
        EXPECT_EQ(log.count(LogLevel::Error, "Save"), 2u) << "each step tries again";
        EXPECT_TRUE(save.isDirty());
        EXPECT_EQ(save.number("x"), 1.0) << "the values stay in memory";

        std::filesystem::remove(blocker);
        save.flushIfDue();
        EXPECT_FALSE(save.isDirty());
        EXPECT_EQ(SaveData(dir.path(), "blocker/save.json").number("x"), 1.0);
        save.setNumber("x", 2.0);
    } // destruction writes what is pending, even within the second
    EXPECT_EQ(SaveData(dir.path(), "blocker/save.json").number("x"), 2.0);
}

TEST(SaveData, KeepsAnUnreadableFileOnceBeforeReplacingIt)
{
    for (const std::string& bad : std::vector<std::string>{"{\"a\": 1", "[1, 2]", "\"text\"", "{\"a\": \"\xff\"}"}) {
        SCOPED_TRACE(bad);
        test::TempDir dir;
        const auto file = dir / "save.json";
        const auto kept = dir / "save.json.corrupt";
        writeFile(file, bad);
        test::LogCapture log;
        SaveData save(dir.path(), "save.json");
        EXPECT_EQ(log.texts(LogLevel::Warn, "Save"),
                  std::vector<std::string>{file.string() + " is not a save file - starting with no saved values"});
        EXPECT_FALSE(save.isDirty());
        ASSERT_TRUE(save.flush());
        EXPECT_FALSE(std::filesystem::exists(kept)) << "nothing written, nothing replaced";
        EXPECT_EQ(fileText(file), bad);

        save.setNumber("a", 1.0);
        ASSERT_TRUE(save.flush());
        EXPECT_EQ(fileText(kept), bad);
        EXPECT_EQ(log.count(LogLevel::Error, "Save"), 1u);
        EXPECT_EQ(SaveData(dir.path(), "save.json").number("a"), 1.0);

        // Later writes replace only the new file; the kept copy stays as it was.
        save.setNumber("a", 2.0);
        ASSERT_TRUE(save.flush());
        EXPECT_EQ(fileText(kept), bad);
        EXPECT_EQ(log.count(LogLevel::Error, "Save"), 1u);
    }
}

// What a project from elsewhere may ship in its "Saved" folder. Nothing outside the
// project is read, copied in, changed or made: a link at the kept name is replaced, a link or
// FIFO at the save file is moved aside (never followed or opened) and a linked folder
// fails the save with the reason.
TEST(SaveData, PlantedLinksAndFifosNeverMakeASaveReadOrWriteOutside)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& saved, const std::filesystem::path& outside)> plant;
        bool written;
        const char* kept; // what "GameSave.json.corrupt" holds afterwards, when anything
    };
    const Case cases[] = {
        {"a link at the kept name",
         [](const auto& saved, const auto& outside) {
             writeFile(saved / "GameSave.json", "not a save");
             std::filesystem::create_symlink(outside / "profile", saved / "GameSave.json.corrupt");
         },
         true, "not a save"},
        {"a dangling link at the kept name",
         [](const auto& saved, const auto& outside) {
             writeFile(saved / "GameSave.json", "not a save");
             std::filesystem::create_symlink(outside / "made", saved / "GameSave.json.corrupt");
         },
         true, "not a save"},
        {"a link at the save file to a save",
         [](const auto& saved, const auto& outside) {
             std::filesystem::create_symlink(outside / "profile", saved / "GameSave.json");
         },
         true, nullptr},
        {"a link at the save file to a file that is no save",
         [](const auto& saved, const auto& outside) {
             std::filesystem::create_symlink(outside / "key", saved / "GameSave.json");
         },
         true, nullptr},
        {"a FIFO at the save file",
         [](const auto& saved, const auto&) { ASSERT_TRUE(test::makeFifo(saved / "GameSave.json")); }, true, nullptr},
        {"a linked Saved folder",
         [](const auto& saved, const auto& outside) {
             std::filesystem::remove(saved);
             std::filesystem::create_directory_symlink(outside, saved);
         },
         false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto project = dir / "Project";
        const auto saved = project / "Saved";
        const auto outside = dir / "Outside";
        std::filesystem::create_directories(saved);
        std::filesystem::create_directories(outside);
        writeFile(outside / "profile", "{\"secret\": 1}");
        writeFile(outside / "GameSave.json", "{\"secret\": 1}");
        writeFile(outside / "key", "PRIVATE KEY");
        c.plant(saved, outside);
        const auto before = test::folderSnapshot(outside);

        test::LogCapture log;
        {
            const test::FifoWatchdog watchdog(saved / "GameSave.json", std::chrono::seconds(1));
            SaveData save(project, "Saved/GameSave.json");
            EXPECT_FALSE(save.has("secret"));
            save.setNumber("coins", 3.0);
            const auto flushed = save.flush();
            EXPECT_EQ(flushed.has_value(), c.written);
            EXPECT_FALSE(watchdog.freed()) << "the save opened the FIFO";
            if (!c.written) {
                ASSERT_FALSE(flushed.has_value());
                EXPECT_EQ(flushed.error().message, "cannot save to '" + (saved / "GameSave.json").string() + "': '" +
                                                       saved.string() + "' is a link or not a folder");
            }
        }
        EXPECT_EQ(test::folderSnapshot(outside), before) << "something outside the project changed";
        for (const auto& [name, entry] : test::folderSnapshot(project)) {
            EXPECT_EQ(entry.find("PRIVATE KEY"), std::string::npos) << name << " holds a private file's bytes";
        }
        if (c.written) {
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(saved / "GameSave.json")));
            EXPECT_EQ(SaveData(project, "Saved/GameSave.json").number("coins"), 3.0);
        }
        if (c.kept != nullptr) {
            EXPECT_TRUE(
                std::filesystem::is_regular_file(std::filesystem::symlink_status(saved / "GameSave.json.corrupt")));
            EXPECT_EQ(fileText(saved / "GameSave.json.corrupt"), c.kept);
        }
    }
}

TEST(SaveData, IgnoresFoldersAndRepairsTextsThatAreNotUtf8)
{
    test::TempDir dir;
    {
        std::filesystem::create_directory(dir / "Folder");
        test::LogCapture log;
        SaveData folder(dir.path(), "Folder");
        EXPECT_TRUE(log.messages().empty());
        EXPECT_FALSE(folder.has("a"));
    }
    const auto file = dir / "s.json";
    {
        SaveData save(dir.path(), "s.json");
        save.setText("bad", "a\xff"
                            "b");
        save.setNumber("good", 1.0);
        ASSERT_TRUE(save.flush());
    }
    SaveData reread(dir.path(), "s.json");
    EXPECT_EQ(reread.text("bad"), "a\xef\xbf\xbd"
                                  "b");
    EXPECT_EQ(reread.number("good"), 1.0);
}

// Keys are repaired like texts; two keys that only differ in bad bytes must not
// become two members of one name, of which a reload would keep either.
TEST(SaveData, KeysThatMeetOnceRepairedKeepTheValidKeysValue)
{
    const std::string valid = "k\xef\xbf\xbd"; // "k" and U+FFFD
    const struct {
        const char* name;
        std::vector<std::pair<std::string, double>> values;
        double kept;
        std::size_t warnings;
    } cases[] = {
        {"valid key between bad ones", {{"k\x80", 1.0}, {valid, 2.0}, {"k\xff", 3.0}}, 2.0, 2},
        {"only bad keys", {{"k\x80", 1.0}, {"k\xff", 3.0}}, 1.0, 1},
        {"one bad key", {{"k\xff", 3.0}}, 3.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto file = dir / "s.json";
        test::LogCapture log;
        {
            SaveData save(dir.path(), "s.json");
            for (const auto& [key, value] : c.values) {
                save.setNumber(key, value);
            }
            save.setNumber("other", 7.0);
            ASSERT_TRUE(save.flush());
        }
        EXPECT_EQ(log.texts(LogLevel::Warn, "Save").size(), c.warnings);
        SaveData reread(dir.path(), "s.json");
        EXPECT_EQ(reread.number(valid), c.kept);
        EXPECT_EQ(reread.number("other"), 7.0);
        const std::string text = fileText(file);
        const auto member = text.find('"' + valid + '"');
        ASSERT_NE(member, std::string::npos) << text;
        EXPECT_EQ(text.find('"' + valid + '"', member + 1), std::string::npos) << text;
    }
}

} // namespace
} // namespace orvane::runtime_tests
