// The hub and every editor save the recent-projects list, and Project Settings may be
// saved from the hub and an editor at once: each process re-reads the shared file,
// merges its own change and replaces the file. Two processes doing that at the same
// moment must not lose what the other one saved.

#include <orvane/project/Project.h>
#include <orvane/project/ProjectRegistry.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

using test::TempDir;
using test::writeFileBytes;

constexpr int kProcesses = 2;
// 2 x 30 recent projects stay within the list's 64 entries.
constexpr int kRounds = 30;

// Runs `rounds(process)` in kProcesses child processes that start together, and
// gives each one's count of failed saves (-1 for one that did not end by itself).
std::vector<int> failuresInChildren(const std::function<int(int process)>& rounds)
{
    int gate[2];
    EXPECT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int process = 0; process < kProcesses; ++process) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(gate[1]);
            char go = 0;
            // Waits until the parent closes its end: every child starts at once.
            while (::read(gate[0], &go, 1) > 0) {
            }
            ::_exit(std::min(rounds(process), 100));
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    std::vector<int> failures;
    for (const pid_t child : children) {
        int status = 0;
        const bool ended = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status);
        failures.push_back(ended ? WEXITSTATUS(status) : -1);
    }
    return failures;
}

TEST(ConcurrentSaves, TwoProcessesSavingTheRecentListLoseNoEntry)
{
    const TempDir dir(TempDir::inMemoryBase());
    const std::filesystem::path file = dir / "recent_projects.json";
    const auto failures = failuresInChildren([&](int process) {
        int failed = 0;
        ProjectRegistry registry(file);
        for (int round = 0; round < kRounds; ++round) {
            const std::string name = "P" + std::to_string(process) + "-" + std::to_string(round);
            registry.touch(dir / name / (name + ".orvane"), name);
            failed += registry.save() ? 0 : 1;
        }
        return failed;
    });
    EXPECT_EQ(failures, std::vector<int>(kProcesses, 0));

    ProjectRegistry saved(file);
    ASSERT_TRUE(saved.load()) << "the list is not readable";
    std::vector<std::string> names;
    for (const RecentProject& entry : saved.entries()) {
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (int process = 0; process < kProcesses; ++process) {
        for (int round = 0; round < kRounds; ++round) {
            expected.push_back("P" + std::to_string(process) + "-" + std::to_string(round));
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// Adds the process's mark to the descriptor's description kRounds times, each a save
// of its own: the count of failed saves.
int changeDescriptor(const std::filesystem::path& descriptor, int process)
{
    Result<Project> project = Project::load(descriptor);
    if (!project) {
        return kRounds;
    }
    int failed = 0;
    const char mark = static_cast<char>('a' + process);
    for (int round = 0; round < kRounds; ++round) {
        const auto saved =
            project->saveChanges([&](Project& current) { current.setDescription(current.description() + mark); });
        failed += saved ? 0 : 1;
    }
    return failed;
}

void expectEveryChange(const std::filesystem::path& descriptor)
{
    const Result<Project> written = Project::load(descriptor);
    ASSERT_TRUE(written) << written.error().message;
    std::string marks = written->description();
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(marks, std::string(kRounds, 'a') + std::string(kRounds, 'b'));
}

TEST(ConcurrentSaves, TwoProcessesChangingTheDescriptorKeepEachOthersChanges)
{
    const TempDir dir(TempDir::inMemoryBase());
    writeFileBytes(dir / "Game.orvane", R"({"format": "orvane.project", "name": "Game"})");
    const auto failures =
        failuresInChildren([&](int process) { return changeDescriptor(dir / "Game.orvane", process); });
    EXPECT_EQ(failures, std::vector<int>(kProcesses, 0));
    expectEveryChange(dir / "Game.orvane");
}

// A team member whose umask is 077 left the descriptor's lock file unreadable to the
// others: two programs of another user saving the descriptor at once must still keep
// each other's changes.
TEST(ConcurrentSaves, AnotherUsersUnreadableLockFileLosesNoChange)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as other users takes root";
    }
    constexpr uid_t kLockOwner = 4242;
    constexpr uid_t kUser = 4344;
    constexpr int kCannotActAsTheUser = 77;
    const TempDir dir(TempDir::inMemoryBase());
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::filesystem::path descriptor = dir / "Game.orvane";
    writeFileBytes(descriptor, R"({"format": "orvane.project", "name": "Game"})");
    ASSERT_EQ(::chown(descriptor.c_str(), kUser, kUser), 0);
    writeFileBytes(dir / "Game.orvane.lock", "");
    ASSERT_EQ(::chown((dir / "Game.orvane.lock").c_str(), kLockOwner, kLockOwner), 0);
    ASSERT_EQ(::chmod((dir / "Game.orvane.lock").c_str(), 0600), 0);
    const std::filesystem::path runtime = dir / "run";
    std::filesystem::create_directory(runtime);
    ASSERT_EQ(::chown(runtime.c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);

    const auto failures = failuresInChildren([&](int process) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 ||
            ::setresuid(kUser, kUser, kUser) != 0 || ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1) != 0 ||
            ::access(runtime.c_str(), X_OK) != 0) {
            return kCannotActAsTheUser;
        }
        return changeDescriptor(descriptor, process);
    });
    if (std::ranges::find(failures, kCannotActAsTheUser) != failures.end()) {
        GTEST_SKIP() << "this machine lets no process change its user, or the user cannot reach the temporary folder";
    }
    EXPECT_EQ(failures, std::vector<int>(kProcesses, 0));
    expectEveryChange(descriptor);
}

} // namespace
} // namespace orvane
