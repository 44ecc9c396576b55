// The lock that serialises the saves of a file several programs share.

#include <orvane/core/FileLock.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orvane/test/ChildProcess.h>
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
// is made where it leads), a FIFO is not waited on, and the message names the entry
// and what to do about it.
TEST(FileLock, RefusesWhatIsNoLockFileAtItsNameAndSaysSo)
{
    struct Planted {
        const char* name;
        std::function<bool(const stdfs::path& at, const stdfs::path& elsewhere)> plant;
        const char* what;
    };
    const Planted planted[] = {
        {"a link",
         [](const stdfs::path& at, const stdfs::path& elsewhere) {
             stdfs::create_symlink(elsewhere, at);
             return true;
         },
         "is a link, not a lock file"},
        {"a FIFO", [](const stdfs::path& at, const stdfs::path&) { return test::makeFifo(at); },
         "is not a regular file"},
        {"a folder", [](const stdfs::path& at, const stdfs::path&) { return stdfs::create_directory(at); },
         "is not a regular file"},
        {"a socket",
         [](const stdfs::path& at, const stdfs::path&) { return ::mknod(at.c_str(), S_IFSOCK | 0600, 0) == 0; },
         "is not a regular file"},
    };
    for (const Planted& p : planted) {
        SCOPED_TRACE(p.name);
        test::TempDir dir;
        const stdfs::path lockFile = dir / "Game.orvane.lock";
        ASSERT_TRUE(p.plant(lockFile, dir / "elsewhere"));

        Result<fs::FileLock> lock = makeError("not run");
        ASSERT_TRUE(test::finishesWithin(std::chrono::seconds(5), lockFile,
                                         [&] { lock = fs::FileLock::acquire(dir / "Game.orvane", 50ms); }));
        ASSERT_FALSE(lock.has_value());
        EXPECT_EQ(lock.error().message, "cannot lock '" + (dir / "Game.orvane").string() + "': '" + lockFile.string() +
                                            "' " + p.what + "; remove it");
        EXPECT_FALSE(stdfs::exists(dir / "elsewhere"));
    }
}

// Whatever this user's umask, others can open the lock file they made (a read
// descriptor is all a lock takes), also one made before under a narrower umask.
TEST(FileLock, TheLockFileIsReadableByEveryone)
{
    test::TempDir dir;
    test::writeFileBytes(dir / "old.json.lock", "");
    ASSERT_EQ(::chmod((dir / "old.json.lock").c_str(), 0600), 0);
    const mode_t umask = ::umask(077);
    const auto made = fs::FileLock::acquire(dir / "new.json", 50ms);
    const auto kept = fs::FileLock::acquire(dir / "old.json", 50ms);
    ::umask(umask);
    ASSERT_TRUE(made.has_value()) << made.error().message;
    ASSERT_TRUE(kept.has_value()) << kept.error().message;
    for (const char* name : {"new.json.lock", "old.json.lock"}) {
        SCOPED_TRACE(name);
        struct stat status {};
        ASSERT_EQ(::stat((dir / name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0644);
    }
}

// Editors of every version lock a file by the same lock file: a lock an older one
// holds on "<file>.lock" keeps this one's save waiting, and the other way round.
TEST(FileLock, EveryVersionLocksTheSameLockFile)
{
    test::TempDir dir;
    const stdfs::path file = dir / "Game.orvane";
    EXPECT_EQ(fs::FileLock::lockFileOf(file), dir / "Game.orvane.lock");
    const int older = ::open((dir / "Game.orvane.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(older, 0);
    ASSERT_EQ(::flock(older, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(fs::FileLock::acquire(file, 50ms).has_value());
    ASSERT_EQ(::flock(older, LOCK_UN), 0);
    {
        const auto held = fs::FileLock::acquire(file, 50ms);
        ASSERT_TRUE(held.has_value()) << held.error().message;
        EXPECT_NE(::flock(older, LOCK_EX | LOCK_NB), 0);
    }
    EXPECT_EQ(::flock(older, LOCK_EX | LOCK_NB), 0);
    ::close(older);
}

constexpr int kUnreachable = 78;

// Runs `work` in a child process as `user`, whose private folder is `runtime` (empty:
// none): its exit code, test::kChildCannotSetUp, or kUnreachable where the user
// cannot reach `runtime`.
int asUser(uid_t user, const stdfs::path& folder, const stdfs::path& runtime, const std::function<int()>& work)
{
    return test::runInChild([&] {
        // Entered before the change of user: the folders above need not let it through.
        if (::chdir(folder.c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
            ::setresuid(user, user, user) != 0) {
            return test::kChildCannotSetUp;
        }
        if (!runtime.empty() && ::access(runtime.c_str(), X_OK) != 0) {
            return kUnreachable;
        }
        if (runtime.empty()) {
            ::unsetenv("XDG_RUNTIME_DIR");
            ::setenv("XDG_CACHE_HOME", "/nonexistent", 1);
        } else {
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
        return work();
    });
}

// A team member whose umask is 077 leaves a lock file only they can open: another
// user's programs then lock a file of that user's own, so they still wait for each
// other, and without a private folder for it the save fails with the reason instead
// of going on unlocked.
TEST(FileLock, ALockFileOnlyAnotherUserCanOpenGivesWayToALockOfTheirOwn)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as another user takes root";
    }
    constexpr uid_t kOwner = 4242;
    constexpr uid_t kUser = 4344;
    // In memory where the system has it: a temporary folder below one only root may
    // enter would hide the private folder from the user.
    const test::TempDir dir(test::TempDir::inMemoryBase());
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const stdfs::path lockFile = dir / "Game.orvane.lock";
    test::writeFileBytes(lockFile, "");
    ASSERT_EQ(::chown(lockFile.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(lockFile.c_str(), 0600), 0);
    const stdfs::path runtime = dir / "run";
    stdfs::create_directory(runtime);
    ASSERT_EQ(::chown(runtime.c_str(), kUser, kUser), 0);
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);

    // One program holds the lock while another of the same user tries to take it.
    const int waited = asUser(kUser, dir.path(), runtime, [] {
        const auto held = fs::FileLock::acquire("Game.orvane", 50ms);
        if (!held) {
            return 1;
        }
        return test::runInChild([] {
            const auto refused = fs::FileLock::acquire("Game.orvane", 50ms);
            return !refused && refused.error().message.starts_with("'Game.orvane' is being saved") ? 0 : 2;
        });
    });
    if (waited == test::kChildCannotSetUp) {
        GTEST_SKIP() << "this machine lets no process change its user";
    }
    if (waited == kUnreachable) {
        GTEST_SKIP() << "other users cannot reach the temporary folder";
    }
    EXPECT_EQ(waited, 0) << "1: the lock was refused, 2: the second program did not wait";

    const int failed = asUser(kUser, dir.path(), {}, [] {
        const auto lock = fs::FileLock::acquire("Game.orvane", 50ms);
        return !lock && lock.error().message == "cannot lock 'Game.orvane': 'Game.orvane.lock' may not be read by "
                                                "this user, and there is no private folder for a lock of their own"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(failed, 0) << "without a private folder the lock neither failed nor said why";
}

} // namespace
} // namespace orvane
