#include <orvane/core/ConfinedFolder.h>
#include <orvane/core/FileReader.h>
#include <orvane/core/FileStamp.h>
#include <orvane/core/FileSystem.h>
#include <orvane/core/Platform.h>
#include <orvane/core/ProjectFolder.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orvane/test/Accounts.h>
#include <orvane/test/ChildProcess.h>
#include <orvane/test/Fifo.h>
#include <orvane/test/Files.h>
#include <orvane/test/FolderSwap.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

namespace stdfs = std::filesystem;

TEST(ReadFile, ReturnsBytesUnchanged)
{
    test::TempDir dir;
    const std::string contents[] = {"", "line\r\nnext\r\n", std::string("a\0b\xff", 4)};
    for (const std::string& content : contents) {
        SCOPED_TRACE(content.size());
        test::writeFileBytes(dir / "f", content);
        auto text = fs::readTextFile(dir / "f");
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, content);
        auto bytes = fs::readBinaryFile(dir / "f");
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
    }
}

TEST(ReadFile, MissingFileAndFolderAreReportedWithThePath)
{
    test::TempDir dir;
    for (const stdfs::path& path : {dir / "missing.json", dir.path()}) {
        SCOPED_TRACE(path.string());
        auto text = fs::readTextFile(path);
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error().message, "cannot open '" + path.string() + "' for reading");
        auto bytes = fs::readBinaryFile(path);
        ASSERT_FALSE(bytes.has_value());
        EXPECT_EQ(bytes.error().message, text.error().message);
        auto reader = fs::FileReader::open(path);
        ASSERT_FALSE(reader.has_value());
        EXPECT_EQ(reader.error().message, text.error().message);
    }
}

// Opening a FIFO for reading waits for a writer: someone else's project could stall
// every reader with one. Non-regular entries are refused like missing files.
TEST(ReadFile, FifoAndLinkToOneAreRefusedWithoutBlocking)
{
    test::TempDir dir;
    const stdfs::path fifo = dir / "texts.json";
    ASSERT_TRUE(test::makeFifo(fifo));
    stdfs::create_symlink(fifo, dir / "link.json");
    for (const stdfs::path& path : {fifo, dir / "link.json"}) {
        SCOPED_TRACE(path.string());
        Result<std::string> text;
        Result<std::vector<std::uint8_t>> bytes;
        bool readerOpened = true;
        ASSERT_TRUE(test::finishesWithin(std::chrono::seconds(5), fifo, [&] {
            text = fs::readTextFile(path);
            bytes = fs::readBinaryFile(path);
            readerOpened = fs::FileReader::open(path).has_value();
        }));
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error().message, "cannot open '" + path.string() + "' for reading");
        ASSERT_FALSE(bytes.has_value());
        EXPECT_EQ(bytes.error().message, text.error().message);
        EXPECT_FALSE(readerOpened);
    }
}

// A document read in passes must see the same bytes in every pass, also when a save
// puts a new file under the name in between.
TEST(FileReader, ReadsPiecesFromAnyOffsetOfTheFileItOpened)
{
    test::TempDir dir;
    test::writeFileBytes(dir / "f", "0123456789");
    auto reader = fs::FileReader::open(dir / "f");
    ASSERT_TRUE(reader.has_value());
    test::writeFileBytes(dir / "g", "abcdefghijklmnop");
    stdfs::rename(dir / "g", dir / "f");
    struct Case {
        std::uint64_t offset;
        std::string read;
    };
    for (const Case& c : {Case{3, "3456"}, Case{0, "0123"}, Case{8, "89"}, Case{10, ""}, Case{1000, ""}}) {
        SCOPED_TRACE(c.offset);
        std::string piece(4, '\0');
        const auto count = reader->read(c.offset, piece);
        ASSERT_TRUE(count.has_value());
        EXPECT_EQ(piece.substr(0, *count), c.read);
    }
}

TEST(ReadFile, CappedReadsRefuseLargerFilesBeforeReading)
{
    test::TempDir dir;
    test::writeFileBytes(dir / "f", "12345");
    ASSERT_TRUE(fs::readTextFile(dir / "f", 5).has_value());
    ASSERT_TRUE(fs::readBinaryFile(dir / "f", 5).has_value());
    auto text = fs::readTextFile(dir / "f", 4);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message, "'" + (dir / "f").string() + "' is too large (5 bytes, at most 4)");
    auto bytes = fs::readBinaryFile(dir / "f", 4);
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error().message, text.error().message);
}

// A project whose files link inside it (b.lua to a.lua) and out of it (c.lua to a file
// beside the project, zero.lua to /dev/zero, the folder Up to the folder above).
struct LinkedProject {
    LinkedProject()
    {
        stdfs::create_directories(project / "Content");
        test::writeFileBytes(project / "Content" / "a.lua", "inside");
        test::writeFileBytes(dir / "secret", "outside");
        stdfs::create_symlink(project / "Content" / "a.lua", project / "Content" / "b.lua");
        stdfs::create_symlink(dir / "secret", project / "Content" / "c.lua");
        stdfs::create_symlink("/dev/zero", project / "Content" / "zero.lua");
        stdfs::create_symlink(dir.path(), project / "Up");
    }
    std::vector<stdfs::path> waysOut() const
    {
        return {project / "Content" / "c.lua", project / "Content" / "zero.lua", project / "Up" / "secret",
                project / ".." / "secret"};
    }

    test::TempDir dir;
    stdfs::path project = dir / "Project";
};

// A project's file may be a link to another file of the project, never a way to read
// (or, through /dev/zero, to exhaust memory on) something elsewhere.
TEST(ReadProjectFile, FollowsLinksOnlyWithinTheProject)
{
    const LinkedProject linked;
    auto read = fs::readProjectFile(linked.project, linked.project / "Content" / "b.lua", 100);
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ(*read, "inside");
    for (const stdfs::path& path : linked.waysOut()) {
        SCOPED_TRACE(path.string());
        auto refused = fs::readProjectFile(linked.project, path, 100);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message, "'" + path.string() + "' leads outside the project");
    }
}

// A game run resolves its project once and reads every module through it; the user
// may have reached the project itself through a link.
TEST(ReadProjectFile, AProjectFolderOpenedOnceServesManyReads)
{
    const LinkedProject linked;
    const stdfs::path chosen = linked.dir / "Chosen";
    stdfs::create_directory_symlink(linked.project, chosen);
    const auto project = fs::ProjectFolder::open(chosen);
    ASSERT_TRUE(project.has_value()) << project.error().message;
    for (const char* name : {"a.lua", "b.lua"}) {
        SCOPED_TRACE(name);
        const auto read = project->read(chosen / "Content" / name, 100);
        ASSERT_TRUE(read.has_value()) << read.error().message;
        EXPECT_EQ(*read, "inside");
    }
    const auto refused = project->read(chosen / "Content" / "c.lua", 100);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "'" + (chosen / "Content" / "c.lua").string() + "' leads outside the project");
    const auto missing = fs::ProjectFolder::open(linked.dir / "Gone");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message,
              "cannot open '" + (linked.dir / "Gone").string() + "': No such file or directory");
}

// Another program exchanges a folder of the project with a link to a folder outside,
// or a file with a link to a file outside, over and over, while the project's files
// are read (a module by require, a class file, a document opened in a window). A
// read that checks the path and then opens it again now and then reads the outside
// file; a read checked on the file it opened never does.
TEST(ReadProjectFile, ANameSwappedForALinkNeverReadsFromOutside)
{
    const test::TempDir dir(test::TempDir::inMemoryBase());
    const stdfs::path project = dir / "Project";
    const stdfs::path outside = dir / "Outside";
    stdfs::create_directories(project / "Scripts" / "Sub");
    stdfs::create_directory(outside);
    test::writeFileBytes(project / "Scripts" / "Sub" / "enemy.lua", "inside");
    test::writeFileBytes(project / "Scripts" / "player.lua", "inside");
    test::writeFileBytes(outside / "enemy.lua", "outside");
    stdfs::create_directory_symlink(outside, project / "Scripts" / "Link");
    stdfs::create_symlink(outside / "enemy.lua", project / "Scripts" / "linked.lua");
    struct Case {
        const char* name;
        stdfs::path swapped;
        stdfs::path link;
        stdfs::path read;
    };
    const Case cases[] = {
        {"a folder", project / "Scripts" / "Sub", project / "Scripts" / "Link", project / "Scripts/Sub/enemy.lua"},
        {"a file", project / "Scripts" / "player.lua", project / "Scripts" / "linked.lua",
         project / "Scripts" / "player.lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FolderSwap swap(c.swapped, c.link);
        int inside = 0;
        int leaked = 0;
        for (int read = 0; read < 5000; ++read) {
            const Result<std::string> text = fs::readProjectFile(project, c.read, 100);
            inside += text && *text == "inside" ? 1 : 0;
            leaked += text && *text != "inside" ? 1 : 0;
            if (!text) {
                EXPECT_EQ(text.error().message, "'" + c.read.string() + "' leads outside the project");
            }
        }
        swap.stop();
        EXPECT_GT(swap.swaps(), 0);
        EXPECT_GT(inside, 0);
        EXPECT_EQ(leaked, 0) << "reads returned the outside file's bytes";
    }
}

// A game in a container or a sandbox may run without /proc: its save folder and its
// project's files are still read, and a link is still judged on where it leads.
TEST(ReadProjectFile, ReadsAndJudgesLinksWithoutProc)
{
    const LinkedProject linked;
    const int failed = test::runInChild([&] {
        if (!test::hideProc()) {
            return test::kChildCannotSetUp;
        }
        int failures = 0;
        const auto folder = fs::ConfinedFolder::open(linked.project, "Content", /*create=*/false);
        failures |= folder && folder->readFile("a.lua", 100).value_or("") == "inside" ? 0 : 1;
        failures |= folder && !folder->readFile("b.lua", 100) ? 0 : 2;
        const auto project = fs::ProjectFolder::open(linked.project);
        failures |=
            project && project->read(linked.project / "Content" / "b.lua", 100).value_or("") == "inside" ? 0 : 4;
        for (const stdfs::path& path : linked.waysOut()) {
            const auto refused = project ? project->read(path, 100) : Result<std::string>("");
            failures |=
                !refused && refused.error().message == "'" + path.string() + "' leads outside the project" ? 0 : 8;
        }
        return failures;
    });
    if (failed == test::kChildCannotSetUp) {
        GTEST_SKIP() << "this machine lets no process hide /proc";
    }
    EXPECT_EQ(failed, 0) << "1: a file of the folder unread, 2: a link read through, 4: a link within the project "
                            "unread, 8: a way out not refused";
}

// The write side of the same rule: a link to another file of the project stays a
// link and its target gets the text; a way out of the project writes nothing.
TEST(WriteProjectFile, WritesThroughLinksOnlyWithinTheProject)
{
    const LinkedProject linked;
    ASSERT_TRUE(fs::writeProjectFile(linked.project, linked.project / "Content" / "b.lua", "new").has_value());
    EXPECT_TRUE(stdfs::is_symlink(linked.project / "Content" / "b.lua"));
    EXPECT_EQ(test::readFileBytes(linked.project / "Content" / "a.lua"), "new");
    for (const stdfs::path& path : linked.waysOut()) {
        SCOPED_TRACE(path.string());
        auto refused = fs::writeProjectFile(linked.project, path, "overwritten");
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message, "'" + path.string() + "' leads outside the project");
    }
    EXPECT_EQ(test::readFileBytes(linked.dir / "secret"), "outside");
}

// The three ways the engine replaces a file in a folder, each given the folder (also
// the project's root), the file's name and the text.
struct AtomicWriter {
    const char* name;
    std::function<Result<void>(const stdfs::path& folder, const std::string& file, std::string_view text)> write;
};

const AtomicWriter kAtomicWriters[] = {
    {"writeTextFileAtomic", [](const stdfs::path& folder, const std::string& file,
                               std::string_view text) { return fs::writeTextFileAtomic(folder / file, text); }},
    {"writeProjectFile", [](const stdfs::path& folder, const std::string& file,
                            std::string_view text) { return fs::writeProjectFile(folder, folder / file, text); }},
    {"ConfinedFolder::replaceFile",
     [](const stdfs::path& folder, const std::string& file, std::string_view text) -> Result<void> {
         const auto opened = fs::ConfinedFolder::open(folder, {}, /*create=*/false);
         if (!opened) {
             return std::unexpected(opened.error());
         }
         return opened->replaceFile(file, std::as_bytes(std::span(text.data(), text.size())));
     }},
    {"ConfinedFolder::beginReplace",
     [](const stdfs::path& folder, const std::string& file, std::string_view text) -> Result<void> {
         const auto opened = fs::ConfinedFolder::open(folder, {}, /*create=*/false);
         if (!opened) {
             return std::unexpected(opened.error());
         }
         auto pending = opened->beginReplace(file);
         if (!pending) {
             return std::unexpected(pending.error());
         }
         // In two pieces, as a stream arrives.
         for (const std::string_view piece : {text.substr(0, text.size() / 2), text.substr(text.size() / 2)}) {
             if (auto written = pending->write(std::as_bytes(std::span(piece.data(), piece.size()))); !written) {
                 return written;
             }
         }
         return pending->commit();
     }},
};

struct Ownership {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    bool operator==(const Ownership&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ownership& o)
{
    return out << o.owner << ":" << o.group << " " << std::oct << o.mode << std::dec;
}

Ownership ownershipOf(const stdfs::path& file)
{
    struct stat status {};
    EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
    return {status.st_uid, status.st_gid, static_cast<mode_t>(status.st_mode & 07777)};
}

using test::kForeignGroup;
using test::kMembersOwnGroup;
using test::kOtherUser;
using test::kTeamGroup;
using test::kTeamMember;

// Root (CI runs the tests as root) saving another user's file must leave it theirs:
// made root's, its owner could no longer write it, and a set-user-ID program would
// now run as root.
TEST(AtomicWriters, KeepTheReplacedFilesOwnerAndGroup)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "handing a file to another user takes root";
    }
    for (const AtomicWriter& writer : kAtomicWriters) {
        for (const mode_t mode : {mode_t{0640}, mode_t{04755}, mode_t{06750}}) {
            SCOPED_TRACE(testing::Message() << writer.name << ", mode " << std::oct << mode);
            test::TempDir dir;
            const stdfs::path file = dir / "Level.oscene";
            test::writeFileBytes(file, "old");
            ASSERT_EQ(::chown(file.c_str(), kOtherUser, kTeamGroup), 0);
            ASSERT_EQ(::chmod(file.c_str(), mode), 0);
            const Result<void> saved = writer.write(dir.path(), "Level.oscene", "new");
            ASSERT_TRUE(saved.has_value()) << saved.error().message;
            EXPECT_EQ(test::readFileBytes(file), "new");
            EXPECT_EQ(ownershipOf(file), (Ownership{kOtherUser, kTeamGroup, mode}));
        }
    }
}

// A team member's save keeps a shared file in the team's group, though it becomes
// theirs: the system lets no one else give a file away. Like the system on their
// write, it then drops set-user-ID, and set-group-ID where the group may run it; a
// file whose group they are not in loses set-group-ID with the group.
TEST(AtomicWriters, AnotherUsersSaveKeepsTheGroupItBelongsTo)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as another user takes root";
    }
    struct Case {
        const char* name;
        gid_t group;
        mode_t mode;
        Ownership saved;
    };
    const Case cases[] = {
        {"team.json", kTeamGroup, 0664, {kTeamMember, kTeamGroup, 0664}},
        {"tool", kTeamGroup, 06775, {kTeamMember, kTeamGroup, 0775}},
        {"marked.json", kTeamGroup, 02664, {kTeamMember, kTeamGroup, 02664}},
        {"open.json", kForeignGroup, 02666, {kTeamMember, kMembersOwnGroup, 0666}},
    };
    test::TempDir dir;
    const stdfs::path shared = dir / "Shared";
    stdfs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, kTeamGroup), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0770), 0);
    for (const Case& c : cases) {
        test::writeFileBytes(shared / c.name, "old");
        ASSERT_EQ(::chown((shared / c.name).c_str(), kOtherUser, c.group), 0);
        ASSERT_EQ(::chmod((shared / c.name).c_str(), c.mode), 0);
    }
    // Opened as root: the member needs no way through the folders above.
    const auto folder = fs::ConfinedFolder::open(shared, {}, /*create=*/false);
    ASSERT_TRUE(folder.has_value()) << folder.error().message;

    constexpr int kCannotChangeUser = 77;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const gid_t groups[] = {kTeamGroup};
        if (::setgroups(1, groups) != 0 || ::setresgid(kMembersOwnGroup, kMembersOwnGroup, kMembersOwnGroup) != 0 ||
            ::setresuid(kTeamMember, kTeamMember, kTeamMember) != 0) {
            ::_exit(kCannotChangeUser);
        }
        int failed = 0;
        for (const Case& c : cases) {
            failed += folder->replaceFile(c.name, std::as_bytes(std::span("new", 3))).has_value() ? 0 : 1;
        }
        ::_exit(failed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotChangeUser) {
        GTEST_SKIP() << "this machine lets no process change its user";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "saves failed";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::readFileBytes(shared / c.name), "new");
        EXPECT_EQ(ownershipOf(shared / c.name), c.saved);
    }
}

// Whatever stands at a name a save might pick for its temporary file (a FIFO from an
// unpacked archive, a link, a folder) is passed over: the save neither blocks on it,
// writes through it nor fails because of it, and leaves it as it was.
TEST(AtomicWriters, SavePastWhateverStandsAtATemporaryName)
{
    struct Planted {
        const char* name;
        std::function<void(const stdfs::path& at, const stdfs::path& victim)> plant;
        std::function<bool(const stdfs::path& at)> unchanged;
    };
    const Planted planted[] = {
        {"a FIFO", [](const stdfs::path& at, const stdfs::path&) { ASSERT_TRUE(test::makeFifo(at)); },
         [](const stdfs::path& at) { return stdfs::is_fifo(stdfs::symlink_status(at)); }},
        {"a link", [](const stdfs::path& at, const stdfs::path& victim) { stdfs::create_symlink(victim, at); },
         [](const stdfs::path& at) { return stdfs::is_symlink(at); }},
        {"a folder", [](const stdfs::path& at, const stdfs::path&) { stdfs::create_directory(at); },
         [](const stdfs::path& at) { return stdfs::is_directory(stdfs::symlink_status(at)); }},
    };
    for (const AtomicWriter& writer : kAtomicWriters) {
        for (const Planted& plant : planted) {
            SCOPED_TRACE(std::string(writer.name) + ", " + plant.name);
            test::TempDir dir;
            const stdfs::path folder = dir / "Scripts";
            stdfs::create_directory(folder);
            test::writeFileBytes(dir / "victim", "keep me");
            test::writeFileBytes(folder / "Player.lua", "old");
            const stdfs::path at = folder / "Player.lua.tmp";
            plant.plant(at, dir / "victim");

            Result<void> saved;
            bool opened = false;
            {
                const test::FifoWatchdog watchdog(at, std::chrono::seconds(1));
                saved = writer.write(folder, "Player.lua", "new");
                opened = watchdog.freed();
            }
            EXPECT_FALSE(opened) << "the save opened the FIFO";
            ASSERT_TRUE(saved.has_value()) << saved.error().message;
            EXPECT_EQ(test::readFileBytes(folder / "Player.lua"), "new");
            EXPECT_TRUE(plant.unchanged(at));
            EXPECT_EQ(test::readFileBytes(dir / "victim"), "keep me");
            EXPECT_EQ(std::distance(stdfs::directory_iterator(folder), stdfs::directory_iterator{}), 2)
                << "a temporary file stayed behind";
        }
    }
}

// A file its user marked read-only stays as it is, also for root (whom the system
// would let write it) and also when its folder may be written.
TEST(AtomicWriters, RefuseAReadOnlyTarget)
{
    for (const AtomicWriter& writer : kAtomicWriters) {
        for (const mode_t mode : {mode_t{0444}, mode_t{0400}, mode_t{0555}}) {
            SCOPED_TRACE(testing::Message() << writer.name << ", mode " << std::oct << mode);
            test::TempDir dir;
            const stdfs::path file = dir / "Rock.omat";
            test::writeFileBytes(file, "old");
            ASSERT_EQ(::chmod(file.c_str(), mode), 0);
            const Result<void> saved = writer.write(dir.path(), "Rock.omat", "new");
            ASSERT_FALSE(saved.has_value());
            EXPECT_EQ(saved.error().message, "'" + file.string() + "' is read-only");
            EXPECT_EQ(test::readFileBytes(file), "old");
            struct stat status {};
            ASSERT_EQ(::stat(file.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, mode);
            EXPECT_EQ(std::distance(stdfs::directory_iterator(dir.path()), stdfs::directory_iterator{}), 1);
        }
    }
}

// Another program swaps a folder of the project with a link to a folder outside,
// over and over, while the editor saves into it: checked by path, then written by
// path, a save would now and then land outside. None may, and no save leaves a
// temporary file behind.
TEST(WriteProjectFile, AFolderSwappedForALinkNeverCarriesASaveOutside)
{
    const test::TempDir dir(test::TempDir::inMemoryBase());
    const stdfs::path project = dir / "Project";
    const stdfs::path outside = dir / "Outside";
    stdfs::create_directories(project / "Content" / "Sub");
    stdfs::create_directory(outside);
    stdfs::create_directory_symlink(outside, project / "Content" / "Link");
    const stdfs::path sub = project / "Content" / "Sub";
    const stdfs::path link = project / "Content" / "Link";

    test::FolderSwap swap(sub, link);
    int saved = 0;
    for (int save = 0; save < 2000; ++save) {
        saved += fs::writeProjectFile(project, sub / "Level.oscene", "{}").has_value() ? 1 : 0;
    }
    swap.stop();

    EXPECT_GT(swap.swaps(), 0);
    EXPECT_GT(saved, 0);
    EXPECT_TRUE(stdfs::is_empty(outside)) << "a save was written outside the project";
    std::vector<stdfs::path> left;
    for (const auto& entry : stdfs::directory_iterator(swap.realPath())) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<stdfs::path>{"Level.oscene"});
}

TEST(FileStamp, ChangesWithEveryWayAFileIsRewritten)
{
    test::TempDir dir;
    const stdfs::path file = dir / "doc.json";
    EXPECT_FALSE(fs::stampOf(file).exists);
    test::writeFileBytes(file, "first");
    const fs::FileStamp first = fs::stampOf(file);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(fs::stampOf(file), first);

    // Replaced by a rename (as editors and version control write), same size and time.
    test::writeFileBytes(dir / "other", "secon");
    stdfs::last_write_time(dir / "other", stdfs::last_write_time(file));
    stdfs::rename(dir / "other", file);
    const fs::FileStamp renamed = fs::stampOf(file);
    EXPECT_NE(renamed, first);

    // Written in place with another size.
    test::writeFileBytes(file, "third!");
    const fs::FileStamp third = fs::stampOf(file);
    EXPECT_NE(third, renamed);

    // Written in place with the same size, its modification time put back (as some
    // tools do): only the change time, which no program can set, tells. It is read
    // from a coarse clock, so the rewrite waits until that clock has moved on.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    for (int tries = 0; tries < 1000; ++tries) {
        test::writeFileBytes(dir / "clock", "");
        struct stat probe {};
        ASSERT_EQ(::stat((dir / "clock").c_str(), &probe), 0);
        if (probe.st_ctim.tv_sec != before.st_ctim.tv_sec || probe.st_ctim.tv_nsec != before.st_ctim.tv_nsec) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    test::writeFileBytes(file, "THIRD!");
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const fs::FileStamp restored = fs::stampOf(file);
    EXPECT_EQ(restored.size, third.size);
    EXPECT_EQ(restored.modifiedNanoseconds, third.modifiedNanoseconds);
    EXPECT_NE(restored, third);
    stdfs::remove(file);
    EXPECT_EQ(fs::stampOf(file), fs::FileStamp{});
}

TEST(WriteFileAtomic, CreatesFoldersReplacesTargetAndLeavesNoTemporary)
{
    test::TempDir dir;
    const auto target = dir / "a" / "b" / "level.json";
    ASSERT_TRUE(fs::writeTextFileAtomic(target, "first").has_value());
    EXPECT_EQ(test::readFileBytes(target), "first");

    const std::uint8_t bytes[] = {0, 1, 2, 0xff};
    ASSERT_TRUE(fs::writeFileAtomic(target, bytes).has_value());
    EXPECT_EQ(test::readFileBytes(target), std::string("\0\1\2\xff", 4));
    EXPECT_FALSE(stdfs::exists(dir / "a" / "b" / "level.json.tmp"));
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir / "a" / "b"), stdfs::directory_iterator{}), 1);
}

TEST(WriteFileAtomic, BareFileNameWritesIntoCurrentFolder)
{
    test::TempDir dir;
    const auto previous = stdfs::current_path();
    stdfs::current_path(dir.path());
    const auto result = fs::writeTextFileAtomic("bare.txt", "x");
    stdfs::current_path(previous);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(test::readFileBytes(dir / "bare.txt"), "x");
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir.path()), stdfs::directory_iterator{}), 1);
}

// A temporary file left behind by a crash (at the name the writer once used) is
// neither used nor clobbered, and lends its bits to nothing.
TEST(WriteFileAtomic, TheReplacementKeepsTheReplacedFilesModeNotAStaleTemporaryFiles)
{
    test::TempDir dir;
    // Fixed, so that a new file's default and a narrowing of the kept modes both show.
    const mode_t previousMask = ::umask(022);
    const auto modeOf = [](const stdfs::path& file) {
        struct stat status {};
        EXPECT_EQ(::stat(file.c_str(), &status), 0);
        return status.st_mode & 07777;
    };
    const auto plantStale = [&](const stdfs::path& target, mode_t mode) {
        const stdfs::path stale = target.string() + ".tmp";
        test::writeFileBytes(stale, "stale");
        ASSERT_EQ(::chmod(stale.c_str(), mode), 0);
    };
    const auto expectStaleKept = [&](const stdfs::path& target, mode_t mode) {
        const stdfs::path stale = target.string() + ".tmp";
        EXPECT_EQ(test::readFileBytes(stale), "stale");
        EXPECT_EQ(modeOf(stale), mode);
        stdfs::remove(stale);
    };
    for (const mode_t stale : {mode_t{0600}, mode_t{0777}}) {
        for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0666}, mode_t{0700}}) {
            SCOPED_TRACE(testing::Message() << std::oct << "mode " << mode << ", stale " << stale);
            const auto target = dir / "settings.json";
            test::writeFileBytes(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), mode), 0);
            plantStale(target, stale);
            ASSERT_TRUE(fs::writeTextFileAtomic(target, "new").has_value());
            EXPECT_EQ(test::readFileBytes(target), "new");
            EXPECT_EQ(modeOf(target), mode);
            expectStaleKept(target, stale);
        }
        SCOPED_TRACE(testing::Message() << std::oct << "a new file, stale " << stale);
        const auto fresh = dir / "fresh.json";
        stdfs::remove(fresh);
        plantStale(fresh, stale);
        ASSERT_TRUE(fs::writeTextFileAtomic(fresh, "new").has_value());
        EXPECT_EQ(modeOf(fresh), 0644u) << "a new file keeps the default mode";
        expectStaleKept(fresh, stale);
    }
    ::umask(previousMask);
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir.path()), stdfs::directory_iterator{}), 2);
}

TEST(WriteFileAtomic, NeverWritesThroughLinkAtTemporaryName)
{
    test::TempDir dir;
    test::writeFileBytes(dir / "victim", "keep me");
    stdfs::create_symlink(dir / "victim", dir / "scene.json.tmp");
    ASSERT_TRUE(fs::writeTextFileAtomic(dir / "scene.json", "new").has_value());
    EXPECT_EQ(test::readFileBytes(dir / "victim"), "keep me");
    EXPECT_EQ(test::readFileBytes(dir / "scene.json"), "new");
    EXPECT_TRUE(stdfs::is_regular_file(stdfs::symlink_status(dir / "scene.json")));
}

TEST(WriteFileAtomic, FailuresLeaveTargetUntouched)
{
    test::TempDir dir;
    test::writeFileBytes(dir / "file", "plain");

    // Parent is a file: the folder cannot be created.
    auto noFolder = fs::writeTextFileAtomic(dir / "file" / "x.json", "data");
    ASSERT_FALSE(noFolder.has_value());
    EXPECT_TRUE(noFolder.error().message.starts_with("cannot create directory '" + (dir / "file").string() + "': "))
        << noFolder.error().message;

    // The target is a non-empty folder: the rename fails and the temporary goes away.
    stdfs::create_directories(dir / "busy" / "child");
    auto noReplace = fs::writeTextFileAtomic(dir / "busy", "data");
    ASSERT_FALSE(noReplace.has_value());
    EXPECT_EQ(noReplace.error().message, "cannot replace '" + (dir / "busy").string() + "'");
    EXPECT_TRUE(stdfs::is_directory(dir / "busy" / "child"));
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir.path()), stdfs::directory_iterator{}), 2);
}

// Saving over a link must not write into whatever the link names; saving over a FIFO
// or device is not something the user asked for.
TEST(WriteFileAtomic, ReplacesALinkAndRefusesASpecialFile)
{
    test::TempDir dir;
    test::writeFileBytes(dir / "elsewhere.png", "theirs");
    stdfs::create_symlink(dir / "elsewhere.png", dir / "Thumbnail.png");
    ASSERT_TRUE(fs::writeTextFileAtomic(dir / "Thumbnail.png", "ours").has_value());
    EXPECT_EQ(test::readFileBytes(dir / "elsewhere.png"), "theirs");
    EXPECT_TRUE(stdfs::is_regular_file(stdfs::symlink_status(dir / "Thumbnail.png")));
    EXPECT_EQ(test::readFileBytes(dir / "Thumbnail.png"), "ours");

    ASSERT_TRUE(test::makeFifo(dir / "pipe.json"));
    for (const stdfs::path& target : {dir / "pipe.json", stdfs::path("/dev/null")}) {
        SCOPED_TRACE(target.string());
        auto refused = fs::writeTextFileAtomic(target, "data");
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message, "'" + target.string() + "' is not a regular file");
        const std::uint8_t secret[] = {1};
        auto refusedPrivate = fs::writePrivateFileAtomic(target, secret);
        ASSERT_FALSE(refusedPrivate.has_value());
        EXPECT_EQ(refusedPrivate.error().message, refused.error().message);
    }
    EXPECT_TRUE(stdfs::is_fifo(dir / "pipe.json"));
    EXPECT_FALSE(stdfs::exists(dir / "pipe.json.tmp"));
}

// A full disk fails the write part-way: the old file stays whole, the partial
// temporary goes away and the message says why. The file-size limit stands in for
// the full disk, in a process of its own that starts with the system's signal for it
// at its default and prepares itself as every program does: without that, the first
// write past the limit would end the process and leave the temporary behind.
TEST(AtomicWriters, AWriteThatRunsOutOfSpaceKeepsTheOldFileAndSaysWhy)
{
    test::TempDir dir;
    for (const AtomicWriter& writer : kAtomicWriters) {
        stdfs::create_directory(dir / writer.name);
        test::writeFileBytes(dir / writer.name / "scene.oscene", "good old scene");
    }
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe[0]);
        std::signal(SIGXFSZ, SIG_DFL);
        platform::failWritesPastFileSizeLimit();
        rlimit limited{};
        ::getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = 1024;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        std::string messages;
        for (const AtomicWriter& writer : kAtomicWriters) {
            const Result<void> saved = writer.write(dir / writer.name, "scene.oscene", std::string(64 * 1024, 'x'));
            messages += (saved ? std::string("saved") : saved.error().message) + "\n";
        }
        const bool sent = ::write(pipe[1], messages.data(), messages.size()) == static_cast<ssize_t>(messages.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string messages;
    char buffer[4096];
    for (ssize_t n = 0; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        messages.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the process ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::string expected;
    for (const AtomicWriter& writer : kAtomicWriters) {
        expected += "failed writing '" + (dir / writer.name / "scene.oscene").string() + "': File too large\n";
    }
    EXPECT_EQ(messages, expected);
    for (const AtomicWriter& writer : kAtomicWriters) {
        SCOPED_TRACE(writer.name);
        EXPECT_EQ(test::readFileBytes(dir / writer.name / "scene.oscene"), "good old scene");
        EXPECT_EQ(std::distance(stdfs::directory_iterator(dir / writer.name), stdfs::directory_iterator{}), 1);
    }
}

// Keys must never be readable by others, not even while being written: the new file
// is owner-only from its creation, whatever the umask, the replaced file's rights or
// what lies at a temporary-looking name.
TEST(WritePrivateFileAtomic, OwnerOnlyFromCreationAndNeverThroughLinks)
{
    test::TempDir dir;
    const mode_t previousMask = ::umask(0);
    const auto target = dir / "host.key";
    test::writeFileBytes(target, "old");
    ::chmod(target.c_str(), 0666);
    test::writeFileBytes(dir / "victim", "keep me");
    stdfs::create_symlink(dir / "victim", dir / "host.key.tmp");
    stdfs::create_symlink(dir / "victim", dir / "host.key.tmp.");

    ASSERT_TRUE(fs::writePrivateFileAtomic(target, std::span<const std::uint8_t>()).has_value());
    const std::uint8_t secret[] = {'s', 'e', 'c'};
    ASSERT_TRUE(fs::writePrivateFileAtomic(target, secret).has_value());
    ::umask(previousMask);

    EXPECT_EQ(test::readFileBytes(target), "sec");
    struct stat status {};
    ASSERT_EQ(::lstat(target.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(test::readFileBytes(dir / "victim"), "keep me");
    // The target, the victim and the two planted links: no temporary stays behind.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir.path()), stdfs::directory_iterator{}), 4);

    // A folder in the target's place: the rename fails and the temporary goes away.
    stdfs::create_directories(dir / "busy" / "child");
    auto noReplace = fs::writePrivateFileAtomic(dir / "busy", secret);
    ASSERT_FALSE(noReplace.has_value());
    EXPECT_EQ(noReplace.error().message, "cannot replace '" + (dir / "busy").string() + "'");
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir.path()), stdfs::directory_iterator{}), 5);
    auto noFolder = fs::writePrivateFileAtomic(dir / "missing" / "host.key", secret);
    ASSERT_FALSE(noFolder.has_value());
    EXPECT_EQ(noFolder.error().message, "cannot write '" + (dir / "missing" / "host.key").string() + "'");
}

} // namespace
} // namespace orvane
