// Writing below a folder that other people filled: planted links on the way or at
// the written name never carry a write outside it.

#include <orvane/core/ConfinedFolder.h>

#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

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

} // namespace
} // namespace orvane
