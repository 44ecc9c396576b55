#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <orvane/core/FileSystem.h>
#include <orvane/core/Logger.h>
#include <orvane/runtime/SaveData.h>
#include <orvane/test/ChildProcess.h>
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
// project is read, copied in, changed or made: a link at the kept name stays and the
// next free name is taken, a link or FIFO at the save file is moved aside (never
// followed or opened) and a linked folder fails the save with the reason.
TEST(SaveData, PlantedLinksAndFifosNeverMakeASaveReadOrWriteOutside)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& saved, const std::filesystem::path& outside)> plant;
        bool written;
        const char* keptAs; // where the file that was no save went, when anywhere
        const char* kept;   // what it holds there
    };
    const Case cases[] = {
        {"a link at the kept name",
         [](const auto& saved, const auto& outside) {
             writeFile(saved / "GameSave.json", "not a save");
             std::filesystem::create_symlink(outside / "profile", saved / "GameSave.json.corrupt");
         },
         true, "GameSave.json.corrupt.1", "not a save"},
        {"a dangling link at the kept name",
         [](const auto& saved, const auto& outside) {
             writeFile(saved / "GameSave.json", "not a save");
             std::filesystem::create_symlink(outside / "made", saved / "GameSave.json.corrupt");
         },
         true, "GameSave.json.corrupt.1", "not a save"},
        {"a link at the save file to a save",
         [](const auto& saved, const auto& outside) {
             std::filesystem::create_symlink(outside / "profile", saved / "GameSave.json");
         },
         true, nullptr, nullptr},
        {"a link at the save file to a file that is no save",
         [](const auto& saved, const auto& outside) {
             std::filesystem::create_symlink(outside / "key", saved / "GameSave.json");
         },
         true, nullptr, nullptr},
        {"a FIFO at the save file",
         [](const auto& saved, const auto&) { ASSERT_TRUE(test::makeFifo(saved / "GameSave.json")); }, true, nullptr,
         nullptr},
        {"a linked Saved folder",
         [](const auto& saved, const auto& outside) {
             std::filesystem::remove(saved);
             std::filesystem::create_directory_symlink(outside, saved);
         },
         false, nullptr, nullptr},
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
        if (c.keptAs != nullptr) {
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(saved / c.keptAs)));
            EXPECT_EQ(fileText(saved / c.keptAs), c.kept);
            EXPECT_TRUE(std::filesystem::is_symlink(saved / "GameSave.json.corrupt")) << "the planted link stays";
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

// What tells a file's bytes apart without reading 64 MiB: which file stands at the
// name, its size, its last change of content or state (a write, a rename, new rights
// all set it) and its first bytes.
std::string fileState(const std::filesystem::path& file)
{
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) {
        return "<missing>";
    }
    std::string head(4096, '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return fmt::format("inode {} size {} changed {}.{} modified {}.{} starts {}", status.st_ino, status.st_size,
                       status.st_ctim.tv_sec, status.st_ctim.tv_nsec, status.st_mtim.tv_sec, status.st_mtim.tv_nsec,
                       head);
}

std::vector<std::string> entriesOf(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A save the run cannot read may hold the player's progress: whatever keeps it from
// being read, it stays byte for byte as it was through the run's saves, the run keeps
// its values in memory, and the reason reaches the log once, not at every step.
TEST(SaveData, ASaveThatCannotBeReadIsLeftAsItIsAndReportedOnce)
{
    const std::string progress = "{\n  \"coins\": 250.0\n}\n";
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& file)> plant;
        // What the run's process gives up (root reads any file); false: refused.
        std::function<bool()> enterRun;
        const char* reason; // how the logged reason ends
    };
    const Case cases[] = {
        {"no permission to read it",
         [&](const auto& file) {
             writeFile(file, progress);
             std::filesystem::permissions(file, std::filesystem::perms::none);
         },
         test::dropAccessOverride, "for reading: Permission denied"},
        {"larger than a save file may be",
         [&](const auto& file) {
             writeFile(file, progress);
             std::filesystem::resize_file(file, SaveData::kMaxFileBytes + 1);
         },
         [] { return true; }, "is too large (67108865 bytes, at most 67108864)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto file = dir / "Saved" / "GameSave.json";
        std::filesystem::create_directories(file.parent_path());
        c.plant(file);
        const std::string before = fileState(file);

        const int failed = test::runInChild([&] {
            if (!c.enterRun()) {
                return test::kChildCannotSetUp;
            }
            const test::LogCapture log;
            ManualClock clock;
            int failures = 0;
            {
                SaveData save(dir.path(), "Saved/GameSave.json", clock.function());
                failures |= save.has("coins") ? 1 : 0;
                for (int step = 0; step < 180; ++step) {
                    save.setNumber("step", step);
                    save.flushIfDue();
                    clock.now += std::chrono::nanoseconds(1s) / 60;
                }
                const Result<void> flushed = save.flush();
                failures |= flushed || !flushed.error().message.ends_with(c.reason) ? 2 : 0;
                failures |= save.number("step") == 179.0 ? 0 : 4;
            }
            const std::vector<std::string> errors = log.texts(LogLevel::Error, "Save");
            failures |= errors.size() == 1 && errors[0].find(c.reason) != std::string::npos ? 0 : 8;
            return failures;
        });
        if (failed == test::kChildCannotSetUp) {
            GTEST_SKIP() << "this machine lets no process give up its rights";
        }
        EXPECT_EQ(failed, 0) << "1: values read, 2: the save did not fail with the reason, 4: values not kept in "
                                "memory, 8: the reason not logged once";
        EXPECT_EQ(fileState(file), before) << "the save changed";
        EXPECT_EQ(entriesOf(file.parent_path()), std::vector<std::string>{"GameSave.json"});
    }
}

// Where /proc is missing (a container, a sandbox), the save is still read, so the run
// carries the player's progress on instead of starting over.
TEST(SaveData, ReadsAndWritesInAProcessWithoutProc)
{
    test::TempDir dir;
    const auto file = dir / "Saved" / "GameSave.json";
    std::filesystem::create_directories(file.parent_path());
    writeFile(file, "{\"coins\": 250}");
    const int failed = test::runInChild([&] {
        if (!test::hideProc()) {
            return test::kChildCannotSetUp;
        }
        SaveData save(dir.path(), "Saved/GameSave.json");
        int failures = save.number("coins") == 250.0 ? 0 : 1;
        save.setNumber("level", 2.0);
        failures |= save.flush() ? 0 : 2;
        return failures;
    });
    if (failed == test::kChildCannotSetUp) {
        GTEST_SKIP() << "this machine lets no process hide /proc";
    }
    EXPECT_EQ(failed, 0) << "1: the save was not read, 2: the write failed";
    EXPECT_EQ(fileText(file), "{\n  \"coins\": 250.0,\n  \"level\": 2.0\n}\n");
    EXPECT_EQ(entriesOf(file.parent_path()), std::vector<std::string>{"GameSave.json"});
}

// Each file that was no save is kept under a name of its own: a second one never
// replaces the first copy, an entry planted at a name is passed over, and once every
// name is taken the write fails with the reason and the file stays.
TEST(SaveData, FilesThatAreNoSaveAreKeptUnderNamesThatNeverReplaceAnEarlierCopy)
{
    test::TempDir dir;
    const auto file = dir / "save.json";
    const auto run = [&](const std::string& bad) {
        writeFile(file, bad);
        SaveData save(dir.path(), "save.json");
        save.setText("run", bad);
        return save.flush();
    };
    ASSERT_TRUE(run("first"));
    ASSERT_TRUE(run("second"));
    std::filesystem::create_symlink(dir / "elsewhere", dir / "save.json.corrupt.2");
    ASSERT_TRUE(run("third"));
    EXPECT_EQ(fileText(dir / "save.json.corrupt"), "first");
    EXPECT_EQ(fileText(dir / "save.json.corrupt.1"), "second");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "save.json.corrupt.2"));
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
    EXPECT_EQ(fileText(dir / "save.json.corrupt.3"), "third");
    EXPECT_EQ(SaveData(dir.path(), "save.json").text("run"), "third");

    for (int copy = 4; copy < 100; ++copy) {
        writeFile(dir / ("save.json.corrupt." + std::to_string(copy)), "older");
    }
    const test::LogCapture log;
    const Result<void> refused = run("fourth");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "cannot keep '" + file.string() +
                                           "', which is not a save file: save.json.corrupt to save.json.corrupt.99 "
                                           "are all taken - move some of them away");
    EXPECT_EQ(fileText(file), "fourth");
    EXPECT_EQ(fileText(dir / "save.json.corrupt"), "first");
}

// What the read would refuse as too large is never written: the write fails with the
// reason and the old save stays, so the next run still has the player's progress.
TEST(SaveData, ASaveLargerThanTheReadTakesIsRefusedAndTheOldSaveKept)
{
    test::TempDir dir;
    const auto file = dir / "save.json";
    writeFile(file, "{\"coins\": 250}");
    const std::string before = fileText(file);
    SaveData save(dir.path(), "save.json");
    save.setText("log", std::string(SaveData::kMaxFileBytes, 'x'));
    const Result<void> refused = save.flush();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message.starts_with("cannot save to '" + file.string() + "': the saved values take "));
    EXPECT_TRUE(refused.error().message.ends_with(" bytes, more than the 67108864 a save file may hold"));
    EXPECT_EQ(fileText(file), before);

    save.erase("log");
    save.setNumber("coins", 300.0);
    ASSERT_TRUE(save.flush());
    EXPECT_EQ(SaveData(dir.path(), "save.json").number("coins"), 300.0);
}

} // namespace
} // namespace orvane::runtime_tests
