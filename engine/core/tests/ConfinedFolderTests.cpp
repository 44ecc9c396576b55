// Writing below a folder that other people filled: planted links on the way or at
// the written name never carry a write outside it.

#include <orvane/core/ConfinedFolder.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <orvane/test/Fifo.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

namespace stdfs = std::filesystem;

std::span<const std::byte> bytesOf(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

TEST(ConfinedFolder, LinksOnTheWayAreRefusedAndNothingIsCreatedBeyondThem)
{
    test::TempDir dir;
    const stdfs::path root = dir / "project";
    const stdfs::path outside = dir / "outside";
    stdfs::create_directories(root / "Saved");
    stdfs::create_directories(outside);
    stdfs::create_directory_symlink(outside, root / "Saved/Linked");
    stdfs::create_directory_symlink("../../outside", root / "Saved/Relative");
    test::writeFileBytes(root / "Saved/file", "");
    struct Case {
        const char* relative;
        std::string error;
    };
    const Case cases[] = {
        {"Saved/Linked/src", "'" + (root / "Saved/Linked").string() + "' is a link or not a folder"},
        {"Saved/Relative", "'" + (root / "Saved/Relative").string() + "' is a link or not a folder"},
        {"Saved/file/src", "'" + (root / "Saved/file").string() + "' is a link or not a folder"},
        {"Saved/../../outside",
         "'" + (root / "Saved/../../outside").string() + "' climbs out of '" + root.string() + "'"},
        {"/tmp", "'/tmp' climbs out of '" + root.string() + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        const auto folder = fs::ConfinedFolder::open(root, c.relative, /*create=*/true);
        ASSERT_FALSE(folder.has_value());
        EXPECT_EQ(folder.error().message, c.error);
    }
    EXPECT_TRUE(stdfs::is_empty(outside));

    // The root itself may be reached through a link; missing folders below it are made.
    stdfs::create_directory_symlink(root, dir / "chosen");
    const auto made = fs::ConfinedFolder::open(dir / "chosen", "Saved/ScriptBuild/src", /*create=*/true);
    ASSERT_TRUE(made.has_value()) << made.error().message;
    EXPECT_EQ(made->path(), dir / "chosen/Saved/ScriptBuild/src");
    EXPECT_TRUE(stdfs::is_directory(root / "Saved/ScriptBuild/src"));
    EXPECT_FALSE(fs::ConfinedFolder::open(root, "Saved/Missing", /*create=*/false).has_value());
}

TEST(ConfinedFolder, ReplacingAFileReplacesALinkStandingThereInsteadOfFollowingIt)
{
    test::TempDir dir;
    const stdfs::path victim = dir / "victim.txt";
    const stdfs::path victimOfTemporary = dir / "victim2.txt";
    test::writeFileBytes(victim, "mine");
    test::writeFileBytes(victimOfTemporary, "mine too");
    stdfs::create_directories(dir / "project/src");
    stdfs::create_symlink("../../victim.txt", dir / "project/src/CMakeLists.txt");
    stdfs::create_symlink(victimOfTemporary, dir / "project/src/CMakeLists.txt.tmp");

    const auto folder = fs::ConfinedFolder::open(dir / "project", "src", /*create=*/false);
    ASSERT_TRUE(folder.has_value()) << folder.error().message;
    // A link to the very bytes is no file of the folder's own.
    EXPECT_FALSE(folder->holds("CMakeLists.txt", bytesOf("mine")));
    ASSERT_TRUE(folder->replaceFile("CMakeLists.txt", bytesOf("generated")).has_value());

    EXPECT_EQ(test::readFileBytes(victim), "mine");
    EXPECT_EQ(test::readFileBytes(victimOfTemporary), "mine too");
    EXPECT_FALSE(stdfs::is_symlink(dir / "project/src/CMakeLists.txt"));
    EXPECT_EQ(test::readFileBytes(dir / "project/src/CMakeLists.txt"), "generated");
    EXPECT_TRUE(stdfs::is_symlink(dir / "project/src/CMakeLists.txt.tmp")) << "a link found there is left alone";
    EXPECT_TRUE(folder->holds("CMakeLists.txt", bytesOf("generated")));
    EXPECT_FALSE(folder->holds("CMakeLists.txt", bytesOf("generate")));
}

std::vector<std::string> entriesOf(const stdfs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A save slot is read from the game's own folder: a link planted at its name (to the
// user's keys, to /dev/zero) or a FIFO is never read through, and nothing is opened
// that might block or act on being opened.
TEST(ConfinedFolder, ReadsOnlyItsOwnRegularFilesWithinTheCap)
{
    test::TempDir dir;
    const stdfs::path saves = dir / "Saves";
    stdfs::create_directories(saves / "folder");
    test::writeFileBytes(saves / "slot1.json", "{\"level\": 3}");
    test::writeFileBytes(dir / "secret", "keys");
    stdfs::create_symlink(dir / "secret", saves / "linked.json");
    stdfs::create_symlink("slot1.json", saves / "sibling.json");
    stdfs::create_symlink("/dev/zero", saves / "zero.json");
    ASSERT_TRUE(test::makeFifo(saves / "pipe.json"));
    const auto folder = fs::ConfinedFolder::open(saves, {}, /*create=*/false);
    ASSERT_TRUE(folder.has_value()) << folder.error().message;

    const auto read = folder->readFile("slot1.json", 100);
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ(*read, "{\"level\": 3}");
    struct Case {
        const char* name;
        std::uint64_t cap;
        std::string error;
    };
    const std::string cannotOpen = "cannot open '" + saves.string() + "/";
    const Case cases[] = {
        {"linked.json", 100, cannotOpen + "linked.json' for reading"},
        {"sibling.json", 100, cannotOpen + "sibling.json' for reading"},
        {"zero.json", 100, cannotOpen + "zero.json' for reading"},
        {"pipe.json", 100, cannotOpen + "pipe.json' for reading"},
        {"folder", 100, cannotOpen + "folder' for reading"},
        {"missing.json", 100, cannotOpen + "missing.json' for reading"},
        {"slot1.json", 5, "'" + (saves / "slot1.json").string() + "' is too large (12 bytes, at most 5)"},
    };
    bool opened = false;
    {
        const test::FifoWatchdog watchdog(saves / "pipe.json", std::chrono::seconds(1));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const auto refused = folder->readFile(c.name, c.cap);
            ASSERT_FALSE(refused.has_value());
            EXPECT_EQ(refused.error().message, c.error);
        }
        opened = watchdog.freed();
    }
    EXPECT_FALSE(opened) << "the FIFO was opened";
}

// A finished download takes its final name by a rename within the folder: a link
// planted at that name is replaced, and what it led to stays as it was.
TEST(ConfinedFolder, RenamingReplacesALinkAtTheNewName)
{
    test::TempDir dir;
    stdfs::create_directories(dir / "Downloads");
    test::writeFileBytes(dir / "victim", "keep me");
    test::writeFileBytes(dir / "Downloads/model.glb.part", "model");
    stdfs::create_symlink(dir / "victim", dir / "Downloads/model.glb");
    const auto folder = fs::ConfinedFolder::open(dir / "Downloads", {}, /*create=*/false);
    ASSERT_TRUE(folder.has_value()) << folder.error().message;

    ASSERT_TRUE(folder->renameFile("model.glb.part", "model.glb").has_value());
    EXPECT_EQ(test::readFileBytes(dir / "victim"), "keep me");
    EXPECT_FALSE(stdfs::is_symlink(dir / "Downloads/model.glb"));
    EXPECT_EQ(test::readFileBytes(dir / "Downloads/model.glb"), "model");
    EXPECT_EQ(entriesOf(dir / "Downloads"), std::vector<std::string>{"model.glb"});

    const auto missing = folder->renameFile("gone.part", "gone");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message,
              "cannot rename '" + (dir / "Downloads/gone.part").string() + "' to 'gone': No such file or directory");
}

// Data that arrives in pieces replaces its target only when it is complete: until the
// commit the old file is there whole, and a replacement dropped half-way (a download
// cancelled, the window closed) leaves nothing beside it.
TEST(PendingReplacement, TheTargetChangesOnlyAtTheCommitAndADroppedOneLeavesNothing)
{
    test::TempDir dir;
    const stdfs::path file = dir / "Saves/slot1.json";
    stdfs::create_directories(dir / "Saves");
    test::writeFileBytes(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    {
        std::optional<fs::PendingReplacement> pending;
        {
            const auto folder = fs::ConfinedFolder::open(dir / "Saves", {}, /*create=*/false);
            ASSERT_TRUE(folder.has_value()) << folder.error().message;
            auto begun = folder->beginReplace("slot1.json");
            ASSERT_TRUE(begun.has_value()) << begun.error().message;
            pending.emplace(std::move(*begun));
        }
        // The folder object is gone; the replacement keeps the folder open itself.
        EXPECT_EQ(pending->path(), file);
        for (const std::string_view piece : {"new ", "contents ", "in pieces"}) {
            ASSERT_TRUE(pending->write(std::as_bytes(std::span(piece.data(), piece.size()))).has_value());
        }
        EXPECT_EQ(test::readFileBytes(file), "old");
        EXPECT_EQ(entriesOf(dir / "Saves").size(), 2u);
        ASSERT_TRUE(pending->commit().has_value());
        const auto again = pending->commit();
        ASSERT_FALSE(again.has_value());
    }
    EXPECT_EQ(test::readFileBytes(file), "new contents in pieces");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    {
        const auto folder = fs::ConfinedFolder::open(dir / "Saves", {}, /*create=*/false);
        ASSERT_TRUE(folder.has_value());
        auto dropped = folder->beginReplace("slot1.json");
        ASSERT_TRUE(dropped.has_value());
        ASSERT_TRUE(dropped->write(bytesOf("half")).has_value());
    }
    EXPECT_EQ(test::readFileBytes(file), "new contents in pieces");
    EXPECT_EQ(entriesOf(dir / "Saves"), std::vector<std::string>{"slot1.json"});
}

// A caller that must tell its own unfinished files from the user's names them with a
// prefix of its own; long names are cut so the name stays within the system's limit.
TEST(PendingReplacement, AGivenPrefixNamesTheNewFile)
{
    test::TempDir dir;
    const auto folder = fs::ConfinedFolder::open(dir.path(), {}, /*create=*/false);
    ASSERT_TRUE(folder.has_value());
    const std::string longName(250, 'n');
    struct Case {
        std::string name;
        std::string prefix;
        std::string start; // of the new file's name, which ends in six letters or digits
    };
    const Case cases[] = {
        {"clip.wav", "", "clip.wav.tmp."},
        {"clip.wav", ".app-download.", ".app-download.clip.wav."},
        {longName, ".app-download.", ".app-download." + std::string(200 - 14, 'n') + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        auto pending = folder->beginReplace(c.name, c.prefix);
        ASSERT_TRUE(pending.has_value()) << pending.error().message;
        const std::vector<std::string> entries = entriesOf(dir.path());
        ASSERT_EQ(entries.size(), 1u);
        const std::string& made = entries.front();
        EXPECT_EQ(made.size(), c.start.size() + 6);
        EXPECT_TRUE(made.starts_with(c.start)) << made;
        EXPECT_TRUE(std::all_of(made.end() - 6, made.end(), [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) != 0;
        })) << made;
    }
    EXPECT_TRUE(entriesOf(dir.path()).empty());
}

// Refused before anything is made, like a whole-buffer save: a FIFO at the target is
// not opened, a read-only target stays; and a target made read-only while the pieces
// came in is still not replaced.
TEST(PendingReplacement, RefusesWhatAWholeSaveRefusesAtTheStartAndAtTheCommit)
{
    test::TempDir dir;
    ASSERT_TRUE(test::makeFifo(dir / "pipe"));
    test::writeFileBytes(dir / "locked", "old");
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0444), 0);
    test::writeFileBytes(dir / "later", "old");
    const auto folder = fs::ConfinedFolder::open(dir.path(), {}, /*create=*/false);
    ASSERT_TRUE(folder.has_value());

    const auto pipe = folder->beginReplace("pipe");
    ASSERT_FALSE(pipe.has_value());
    EXPECT_EQ(pipe.error().message, "'" + (dir / "pipe").string() + "' is not a regular file");
    const auto locked = folder->beginReplace("locked");
    ASSERT_FALSE(locked.has_value());
    EXPECT_EQ(locked.error().message, "'" + (dir / "locked").string() + "' is read-only");

    auto later = folder->beginReplace("later");
    ASSERT_TRUE(later.has_value());
    ASSERT_TRUE(later->write(bytesOf("new")).has_value());
    ASSERT_EQ(::chmod((dir / "later").c_str(), 0444), 0);
    const auto committed = later->commit();
    ASSERT_FALSE(committed.has_value());
    EXPECT_EQ(committed.error().message, "'" + (dir / "later").string() + "' is read-only");
    EXPECT_EQ(test::readFileBytes(dir / "later"), "old");
    EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"later", "locked", "pipe"}));
}

// New files (a new asset, an imported copy, a finished download) never take the place
// of anything found at their name: not a file, nor a link (whose target stays as it
// was), a FIFO or a folder, nor an entry that appears while the file is written.
TEST(ConfinedFolder, NewFilesNeverReplaceWhatStandsAtTheirName)
{
    test::TempDir dir;
    const stdfs::path folderPath = dir / "Content";
    stdfs::create_directories(folderPath / "Folder");
    test::writeFileBytes(dir / "victim", "keep me");
    test::writeFileBytes(folderPath / "File", "old");
    stdfs::create_symlink(dir / "victim", folderPath / "Link");
    stdfs::create_symlink(dir / "missing", folderPath / "Dangling");
    ASSERT_TRUE(test::makeFifo(folderPath / "Fifo"));
    const auto folder = fs::ConfinedFolder::open(dir.path(), "Content", /*create=*/false);
    ASSERT_TRUE(folder.has_value()) << folder.error().message;

    for (const char* name : {"File", "Link", "Dangling", "Fifo", "Folder"}) {
        SCOPED_TRACE(name);
        const auto type = stdfs::symlink_status(folderPath / name).type();
        const auto created = folder->createFile(name, bytesOf("new"));
        ASSERT_FALSE(created.has_value());
        EXPECT_EQ(created.error().message, "'" + (folderPath / name).string() + "' already exists");
        EXPECT_EQ(stdfs::symlink_status(folderPath / name).type(), type);
    }
    EXPECT_EQ(test::readFileBytes(folderPath / "File"), "old");
    EXPECT_EQ(test::readFileBytes(dir / "victim"), "keep me");
    EXPECT_FALSE(stdfs::exists(dir / "missing"));

    ASSERT_TRUE(folder->createFile("Fresh", bytesOf("new")).has_value());
    EXPECT_EQ(test::readFileBytes(folderPath / "Fresh"), "new");

    auto pending = folder->beginReplace("Raced");
    ASSERT_TRUE(pending.has_value());
    ASSERT_TRUE(pending->write(bytesOf("download")).has_value());
    test::writeFileBytes(folderPath / "Raced", "made meanwhile");
    const auto committed = pending->commitNew();
    ASSERT_FALSE(committed.has_value());
    EXPECT_EQ(committed.error().message, "'" + (folderPath / "Raced").string() + "' already exists");
    EXPECT_EQ(test::readFileBytes(folderPath / "Raced"), "made meanwhile");
    EXPECT_EQ(entriesOf(folderPath),
              (std::vector<std::string>{"Dangling", "Fifo", "File", "Folder", "Fresh", "Link", "Raced"}));
}

// Moving between two opened folders takes the entry itself (a link moves as a link)
// and never replaces; removing takes a link, not what it leads to.
TEST(ConfinedFolder, MovesAndRemovesEntriesWithoutFollowingOrReplacing)
{
    test::TempDir dir;
    stdfs::create_directories(dir / "From");
    stdfs::create_directories(dir / "To");
    test::writeFileBytes(dir / "victim", "keep me");
    test::writeFileBytes(dir / "From/a.png", "a");
    test::writeFileBytes(dir / "To/taken.png", "taken");
    stdfs::create_symlink(dir / "victim", dir / "From/link");
    const auto from = fs::ConfinedFolder::open(dir.path(), "From", /*create=*/false);
    const auto to = fs::ConfinedFolder::open(dir.path(), "To", /*create=*/false);
    ASSERT_TRUE(from.has_value() && to.has_value());

    const auto taken = from->moveTo("a.png", *to, "taken.png");
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error().message, "'" + (dir / "To/taken.png").string() + "' already exists");
    EXPECT_EQ(test::readFileBytes(dir / "To/taken.png"), "taken");
    ASSERT_TRUE(from->moveTo("a.png", *to, "a.png").has_value());
    ASSERT_TRUE(from->moveTo("link", *to, "link").has_value());
    EXPECT_TRUE(stdfs::is_symlink(dir / "To/link"));
    const auto missing = from->moveTo("a.png", *to, "b.png");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message, "cannot move '" + (dir / "From/a.png").string() + "' to '" +
                                           (dir / "To/b.png").string() + "': No such file or directory");

    stdfs::create_directories(dir / "From/inner");
    const auto inner = fs::ConfinedFolder::open(dir.path(), "From/inner", /*create=*/false);
    const auto root = fs::ConfinedFolder::open(dir.path(), {}, /*create=*/false);
    ASSERT_TRUE(inner.has_value() && root.has_value());
    const auto intoItself = root->moveTo("From", *inner, "From");
    ASSERT_FALSE(intoItself.has_value());
    EXPECT_EQ(intoItself.error().message, "cannot move '" + (dir / "From").string() + "' to '" +
                                              (dir / "From/inner/From").string() + "': Invalid argument");
    ASSERT_TRUE(stdfs::remove(dir / "From/inner"));

    ASSERT_TRUE(to->remove("link").has_value());
    EXPECT_EQ(test::readFileBytes(dir / "victim"), "keep me");
    ASSERT_TRUE(to->remove("a.png").has_value());
    EXPECT_EQ(entriesOf(dir / "To"), std::vector<std::string>{"taken.png"});
    ASSERT_TRUE(root->remove("From").has_value());
    const auto full = root->remove("To");
    ASSERT_FALSE(full.has_value());
    EXPECT_EQ(full.error().message, "cannot remove '" + (dir / "To").string() + "': Directory not empty");
}

} // namespace
} // namespace orvane
