// Listing an installed folder: what is listed, what is left out, and the hashes.

#include <orvane/launcher/FileList.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane::launcher {
namespace {

namespace stdfs = std::filesystem;

// SHA-256 of "abc" and of nothing.
const QByteArray kAbcHash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const QByteArray kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Sorts by path, so the tests do not depend on the order in which the file system hands out its
// entries.
std::vector<FileEntry> sortedScan(const stdfs::path& folder)
{
    Result<std::vector<FileEntry>> entries = scanFolder(QString::fromStdString(folder.string()));
    EXPECT_TRUE(entries.has_value()) << entries.error().message;
    // The ASSERT macros of GoogleTest return nothing and so cannot be used in a function with a
    // result. The failure is recorded above, and the early return keeps the missing value from
    // being read.
    if (!entries) {
        return {};
    }
    std::sort(entries->begin(), entries->end(), [](const FileEntry& a, const FileEntry& b) { return a.path < b.path; });
    return *entries;
}

TEST(FileListScan, ListsFilesAndSafeLinksButNotTheInstallersOwnRecords)
{
    const test::TempDir dir;
    const stdfs::path root = dir / "editor";
    stdfs::create_directories(root / "bin");
    // The inner folder stays empty and must not show up in the list; it is there so that the link
    // through it below has a real path.
    stdfs::create_directories(root / "sub" / "deeper");
    test::writeFileBytes(root / "data.txt", "abc");
    test::writeFileBytes(root / ".hidden", "");
    test::writeFileBytes(root / "bin" / "orvane-editor", "abc");
    // Only the owner's execute bit is added, yet the entry is expected with kExecutableMode: the
    // listed mode is one of two fixed values and not a copy of the permissions on disk.
    stdfs::permissions(root / "bin" / "orvane-editor", stdfs::perms::owner_exec, stdfs::perm_options::add);
    // The installer's names are left out only directly in the scanned folder. The same names one
    // level down belong to the content, so they are expected in the list with the hash of "abc".
    for (const char* record : {"orvane-install.json", "orvane-install.json.old", "orvane-files.json"}) {
        test::writeFileBytes(root / record, "{}");
        test::writeFileBytes(root / "sub" / record, "abc");
    }
    stdfs::create_symlink("data.txt", root / "current");                 // beside its target
    // The list must not hold a path of this machine, so the target is expected relative to the
    // link's own folder: just "orvane-editor".
    stdfs::create_symlink(root / "bin" / "orvane-editor", root / "bin" / "editor"); // absolute, same folder
    stdfs::create_symlink("../data.txt", root / "sub" / "up");          // climbs: left out
    // The climb is hidden behind a folder name: deeper/.. is back in sub, and the second .. leaves
    // it. Looking only at the start of the target would miss it.
    stdfs::create_symlink("deeper/../../data.txt", root / "sub" / "around"); // climbs too
    stdfs::create_symlink("missing", root / "dangling");                // listed, even without target
    stdfs::create_symlink("sub", root / "folder-link");                 // a folder: neither followed nor listed
    // Opening a pipe for reading blocks until someone writes to it, so a scan that tried to hash
    // this entry would hang.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0644), 0);              // no file of an installation

    const std::vector<FileEntry> expected{
        {".hidden", 0, kEmptyHash, kFileMode, {}},
        {"bin/editor", 0, {}, kFileMode, "orvane-editor"},
        {"bin/orvane-editor", 3, kAbcHash, kExecutableMode, {}},
        {"current", 0, {}, kFileMode, "data.txt"},
        {"dangling", 0, {}, kFileMode, "missing"},
        {"data.txt", 3, kAbcHash, kFileMode, {}},
        {"sub/orvane-files.json", 3, kAbcHash, kFileMode, {}},
        {"sub/orvane-install.json", 3, kAbcHash, kFileMode, {}},
        {"sub/orvane-install.json.old", 3, kAbcHash, kFileMode, {}},
    };
    EXPECT_EQ(sortedScan(root), expected);
}

TEST(FileListScan, HashesLargeFilesInOnePass)
{
    const test::TempDir dir;
    // One million "a": a standard SHA-256 test vector, larger than one read.
    test::writeFileBytes(dir / "million", std::string(1000000, 'a'));
    const std::vector<FileEntry> entries = sortedScan(dir.path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, 1000000u);
    // The digest is right only if the pieces are joined in order with none lost or hashed twice.
    EXPECT_EQ(entries[0].sha256, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(FileListScan, FailsOnAFolderThatCannotBeRead)
{
    const test::TempDir dir;
    const stdfs::path missing = dir / "missing";
    // A missing folder has to be an error: an empty list would look like a folder that was read
    // and holds no files.
    const Result<std::vector<FileEntry>> entries = scanFolder(QString::fromStdString(missing.string()));
    ASSERT_FALSE(entries.has_value());
    EXPECT_EQ(entries.error().message, "cannot read " + missing.string());
}

} // namespace
} // namespace orvane::launcher
