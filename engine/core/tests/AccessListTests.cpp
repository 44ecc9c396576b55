// A save replaces a file with a new one: the users and groups the file's access list
// lets in and the attributes its user gave it must carry over, and no one may gain
// rights, also where the list cannot be carried, nor the new contents capabilities.

#include <orvane/core/ConfinedFolder.h>
#include <orvane/core/FileSystem.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orvane/test/Accounts.h>
#include <orvane/test/ChildProcess.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

namespace stdfs = std::filesystem;

constexpr const char* kAccessList = "system.posix_acl_access";
constexpr const char* kUserAttribute = "user.orvane.origin";
constexpr const char* kCapabilities = "security.capability";

// One entry of the list as the kernel takes it: tag, rights (read 4, write 2,
// execute 1) and, for a named user or group, its id.
struct Entry {
    std::uint16_t tag;
    std::uint16_t rights;
    std::uint32_t id;
    bool operator==(const Entry&) const = default;
};

constexpr std::uint32_t kNoId = 0xffffffff;
Entry owner(std::uint16_t rights)
{
    return {0x01, rights, kNoId};
}
Entry user(std::uint32_t id, std::uint16_t rights)
{
    return {0x02, rights, id};
}
Entry owningGroup(std::uint16_t rights)
{
    return {0x04, rights, kNoId};
}
Entry mask(std::uint16_t rights)
{
    return {0x10, rights, kNoId};
}
Entry other(std::uint16_t rights)
{
    return {0x20, rights, kNoId};
}

std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    return out << "{tag " << e.tag << ", rights " << e.rights << ", id " << static_cast<std::int64_t>(e.id) << "}";
}

std::string encoded(const std::vector<Entry>& entries)
{
    std::string bytes;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xff);
        }
    };
    put(2, 4);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.rights, 2);
        put(e.id, 4);
    }
    return bytes;
}

std::optional<std::string> attributeOf(const stdfs::path& file, const char* name)
{
    std::array<char, 512> value{};
    const ssize_t size = ::lgetxattr(file.c_str(), name, value.data(), value.size());
    return size < 0 ? std::nullopt : std::optional(std::string(value.data(), static_cast<std::size_t>(size)));
}

std::vector<Entry> accessListOf(const stdfs::path& file)
{
    std::vector<Entry> entries;
    const std::string bytes = attributeOf(file, kAccessList).value_or("");
    const auto get = [&](std::size_t at, int size) {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        }
        return value;
    };
    for (std::size_t at = 4; at + 8 <= bytes.size(); at += 8) {
        entries.push_back(
            {static_cast<std::uint16_t>(get(at, 2)), static_cast<std::uint16_t>(get(at + 2, 2)), get(at + 4, 4)});
    }
    return entries;
}

mode_t modeOf(const stdfs::path& file)
{
    struct stat status {};
    EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
    return status.st_mode & 07777;
}

// Gives `file` the access list and a user attribute: empty, or why the file system
// of the temporary folder (TMPDIR) cannot hold them.
std::string giveAttributes(const stdfs::path& file, const std::vector<Entry>& entries)
{
    const std::string list = encoded(entries);
    if (::lsetxattr(file.c_str(), kAccessList, list.data(), list.size(), 0) != 0 ||
        ::lsetxattr(file.c_str(), kUserAttribute, "scan-7", 6, 0) != 0) {
        return "the temporary folder's file system keeps no access lists or user attributes (" +
               std::string(std::strerror(errno)) + ")";
    }
    return {};
}

using test::kMembersOwnGroup;
using test::kOtherUser;
using test::kTeamGroup;
using test::kTeamMember;

// Read-write for the owner and one named user, read-only for the group, though the
// mask (and so the mode's group bits) allows writing.
const std::vector<Entry> kSharedList = {owner(6), user(kOtherUser, 6), owningGroup(4), mask(6), other(0)};

struct Writer {
    const char* name;
    std::function<Result<void>(const stdfs::path& folder, const std::string& file)> write;
};

const Writer kWriters[] = {
    {"writeTextFileAtomic",
     [](const stdfs::path& folder, const std::string& file) { return fs::writeTextFileAtomic(folder / file, "new"); }},
    {"ConfinedFolder::replaceFile",
     [](const stdfs::path& folder, const std::string& file) -> Result<void> {
         const auto opened = fs::ConfinedFolder::open(folder, {}, /*create=*/false);
         if (!opened) {
             return std::unexpected(opened.error());
         }
         return opened->replaceFile(file, std::as_bytes(std::span("new", 3)));
     }},
};

TEST(AccessLists, ASaveKeepsTheListAndTheUsersAttributes)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        test::TempDir dir;
        const stdfs::path file = dir / "Level.oscene";
        test::writeFileBytes(file, "old");
        if (const std::string refused = giveAttributes(file, kSharedList); !refused.empty()) {
            GTEST_SKIP() << refused;
        }
        const Result<void> saved = writer.write(dir.path(), "Level.oscene");
        ASSERT_TRUE(saved.has_value()) << saved.error().message;
        EXPECT_EQ(test::readFileBytes(file), "new");
        EXPECT_EQ(accessListOf(file), kSharedList);
        EXPECT_EQ(modeOf(file), 0660) << "the group bits are the list's mask";
        EXPECT_EQ(attributeOf(file, kUserAttribute).value_or("(none)"), "scan-7");
    }
}

// Capabilities are granted to the contents a file holds: the new contents of a save
// never inherit them (as a write drops them), while the user's attributes carry over.
TEST(AccessLists, ASaveDropsTheCapabilitiesOfTheOldContents)
{
    // Version 2, effective, permitting the binding of ports below 1024.
    std::string capabilities;
    const std::uint32_t words[] = {VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE, 1u << CAP_NET_BIND_SERVICE, 0, 0, 0};
    for (const std::uint32_t word : words) {
        for (int byte = 0; byte < 4; ++byte) {
            capabilities += static_cast<char>((word >> (8 * byte)) & 0xff);
        }
    }
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        test::TempDir dir;
        const stdfs::path file = dir / "Server.bin";
        test::writeFileBytes(file, "old");
        if (::lsetxattr(file.c_str(), kCapabilities, capabilities.data(), capabilities.size(), 0) != 0 ||
            ::lsetxattr(file.c_str(), kUserAttribute, "scan-7", 6, 0) != 0) {
            GTEST_SKIP() << "cannot give a file capabilities and user attributes here (" << std::strerror(errno)
                         << "): that takes root and a temporary folder (TMPDIR) whose file system keeps them";
        }
        ASSERT_EQ(attributeOf(file, kCapabilities), capabilities);
        const Result<void> saved = writer.write(dir.path(), "Server.bin");
        ASSERT_TRUE(saved.has_value()) << saved.error().message;
        EXPECT_EQ(test::readFileBytes(file), "new");
        EXPECT_EQ(attributeOf(file, kCapabilities), std::nullopt);
        EXPECT_EQ(attributeOf(file, kUserAttribute).value_or("(none)"), "scan-7");
    }
}

// A list the system will not set (in a container that cannot name the list's users
// it reads them as the overflow id, which it then refuses) leaves bits that give no
// one more than the list did: the group keeps its read-only entry, not the mask.
TEST(AccessLists, AListTheSystemRefusesLeavesTheGroupItsOwnRights)
{
    test::TempDir dir;
    const stdfs::path file = dir / "Level.oscene";
    test::writeFileBytes(file, "old");
    if (const std::string refused = giveAttributes(file, kSharedList); !refused.empty()) {
        GTEST_SKIP() << refused;
    }
    const int failed = test::runInChild([&] {
        // Only this process's own user and group are known inside.
        if (!test::enterOwnUserNamespace()) {
            return test::kChildCannotSetUp;
        }
        const auto folder = fs::ConfinedFolder::open(dir.path(), {}, /*create=*/false);
        return folder && folder->replaceFile("Level.oscene", std::as_bytes(std::span("new", 3))) ? 0 : 1;
    });
    if (failed == test::kChildCannotSetUp) {
        GTEST_SKIP() << "this machine lets no process make a user namespace";
    }
    ASSERT_EQ(failed, 0) << "the save failed";
    EXPECT_EQ(test::readFileBytes(file), "new");
    EXPECT_EQ(modeOf(file), 0640);
    EXPECT_EQ(attributeOf(file, kUserAttribute).value_or("(none)"), "scan-7");
}

// A teammate whom the list lets write a file saves it: the file becomes theirs (the
// system lets no one else give it away), and its owner keeps their rights through an
// entry of their own, beside everyone the list named.
TEST(AccessLists, ATeammatesSaveLeavesTheOwnerTheirRights)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as another user takes root";
    }
    test::TempDir dir;
    const stdfs::path shared = dir / "Shared";
    stdfs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, kTeamGroup), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0770), 0);
    const stdfs::path file = shared / "Level.oscene";
    test::writeFileBytes(file, "old");
    ASSERT_EQ(::chown(file.c_str(), kOtherUser, kTeamGroup), 0);
    if (const std::string refused =
            giveAttributes(file, {owner(6), user(kTeamMember, 6), owningGroup(4), mask(6), other(0)});
        !refused.empty()) {
        GTEST_SKIP() << refused;
    }
    // Opened as root: the member needs no way through the folders above.
    const auto folder = fs::ConfinedFolder::open(shared, {}, /*create=*/false);
    ASSERT_TRUE(folder.has_value()) << folder.error().message;

    const int failed = test::runInChild([&] {
        const gid_t groups[] = {kTeamGroup};
        if (::setgroups(1, groups) != 0 || ::setresgid(kMembersOwnGroup, kMembersOwnGroup, kMembersOwnGroup) != 0 ||
            ::setresuid(kTeamMember, kTeamMember, kTeamMember) != 0) {
            return test::kChildCannotSetUp;
        }
        return folder->replaceFile("Level.oscene", std::as_bytes(std::span("new", 3))) ? 0 : 1;
    });
    if (failed == test::kChildCannotSetUp) {
        GTEST_SKIP() << "this machine lets no process change its user";
    }
    ASSERT_EQ(failed, 0) << "the save failed";
    EXPECT_EQ(test::readFileBytes(file), "new");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kTeamMember);
    EXPECT_EQ(status.st_gid, kTeamGroup);
    EXPECT_EQ(status.st_mode & 07777, 0660);
    EXPECT_EQ(accessListOf(file), (std::vector<Entry>{owner(6), user(kOtherUser, 6), user(kTeamMember, 6),
                                                      owningGroup(4), mask(6), other(0)}));
    EXPECT_EQ(attributeOf(file, kUserAttribute).value_or("(none)"), "scan-7");
}

} // namespace
} // namespace orvane
