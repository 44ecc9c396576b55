// The lock that serialises the saves of a file several programs share.

#include <orvane/core/FileLock.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orvane/test/Fifo.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

// A save waits while another one holds the lock, and gives up with a reason when the
// holder does not let go (a stuck process), instead of hanging the window.
TEST(FileLock, WaitsForTheHolderAndGivesUpWithAReason)
{
    test::TempDir dir;
    const stdfs::path file = dir / "recent_projects.json";
    std::optional<Result<fs::FileLock>> held(fs::FileLock::acquire(file));
    ASSERT_TRUE(held->has_value()) << held->error().message;
    EXPECT_TRUE(stdfs::is_regular_file(dir / "recent_projects.json.lock"));
    EXPECT_FALSE(stdfs::exists(file)) << "the data file is never touched";

    const auto refused = fs::FileLock::acquire(file, 50ms);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "'" + file.string() + "' is being saved by another program (its lock '" +
                                           file.string() + ".lock' was not released within 0.05 s)");

    std::thread holder([&] {
        std::this_thread::sleep_for(50ms);
        held.reset();
    });
    const auto waited = fs::FileLock::acquire(file, 10s);
    holder.join();
    ASSERT_TRUE(waited.has_value()) << waited.error().message;
}

// The lock file's name may hold what someone planted: a link is not followed (nothing
// is made where it leads) and a FIFO is not waited on.
TEST(FileLock, RefusesALinkOrAFifoAtTheLockFilesName)
{
    test::TempDir dir;
    stdfs::create_symlink(dir / "elsewhere", dir / "linked.json.lock");
    ASSERT_TRUE(test::makeFifo(dir / "piped.json.lock"));

    const auto linked = fs::FileLock::acquire(dir / "linked.json", 50ms);
    ASSERT_FALSE(linked.has_value());
    EXPECT_EQ(linked.error().message,
              "cannot lock '" + (dir / "linked.json").string() + "': Too many levels of symbolic links");
    EXPECT_FALSE(stdfs::exists(dir / "elsewhere"));

    Result<fs::FileLock> piped = makeError("not run");
    ASSERT_TRUE(test::finishesWithin(std::chrono::seconds(5), dir / "piped.json.lock",
                                     [&] { piped = fs::FileLock::acquire(dir / "piped.json", 50ms); }));
    ASSERT_FALSE(piped.has_value());
    EXPECT_EQ(piped.error().message, "cannot lock '" + (dir / "piped.json").string() + "': '" +
                                         (dir / "piped.json.lock").string() + "' is not a regular file");
}

// A team member whose umask is 077 leaves a lock file only they can open: the others'
// saves go on as they did before locks instead of failing from then on.
TEST(FileLock, ALockFileOnlyAnotherUserCanOpenLetsTheSaveGoOn)
{
    constexpr uid_t kOtherUser = 65534;
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    test::writeFileBytes(dir / "Game.orvane.lock", "");
    ASSERT_EQ(::chmod((dir / "Game.orvane.lock").c_str(), 0600), 0);

    constexpr int kCannotChangeUser = 77;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Entered before the change of user: the folders above need not let it through.
        if (::chdir(dir.path().c_str()) != 0 || ::setgroups(0, nullptr) != 0 ||
            ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
            ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
            ::_exit(kCannotChangeUser);
        }
        ::_exit(fs::FileLock::acquire("Game.orvane", 50ms).has_value() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotChangeUser) {
        GTEST_SKIP() << "this machine lets no process change its user";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the lock refused the save";
}

} // namespace
} // namespace orvane
