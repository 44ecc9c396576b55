#pragma once

// The cases every writer of a user's file must pass, for tests that run a table of
// a program's writers (each one the program's own way of saving, driven as a user
// would) through them:
//   a link at the target   is replaced by a regular file; what it led to is unchanged;
//   a FIFO at the target   is refused and reported as a failure without being opened
//                          (a writer stuck in it is freed after a second, and the case
//                          fails);
//   a FIFO at "<file>.tmp" (a name a crashed writer might have left) is neither opened
//                          nor in the way: the write succeeds (a writer stuck in it is
//                          freed after a second, and the case fails);
//   a stale "<file>.tmp"   (mode 0777) is left as it was and lends its mode to nothing:
//                          the written file keeps the replaced file's mode;
//   a full disk            (a file-size limit of one byte, SIGXFSZ ignored) fails the
//                          write, and the old file stays as it was with no other file
//                          left beside it;
//   a read-only target     (mode 0444) the same, also under root;
//   a read-only folder     the same (skipped under root, who may write anyway).
// A writer reports a failure its own way (a message box, a log line, an exit code):
// the case tells the writer whether one is expected, and the writer's callback
// answers or looks for it.
//
// Main thread. The file-size limit holds for the whole process (and the programs it
// starts) while a case runs.

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <orvane/test/Fifo.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

namespace orvane::test {

struct FileWriter {
    std::string name;
    // The file the writer writes.
    std::filesystem::path target;
    // Writes through the program; true when the program reported success. A failure
    // report is expected exactly when `failureExpected` is set.
    std::function<bool(bool failureExpected)> write;
};

namespace detail {

inline std::set<std::filesystem::path> folderEntries(const std::filesystem::path& folder)
{
    std::set<std::filesystem::path> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.insert(entry.path().filename());
    }
    return names;
}

inline void clearTarget(const std::filesystem::path& target)
{
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
}

// A write that must fail and leave the old file and its folder as they were.
inline void expectFailureKeepsOldFile(const FileWriter& writer, const std::function<void()>& arrange,
                                      const std::function<void()>& restore)
{
    constexpr std::string_view kOld = "the user's last good contents";
    clearTarget(writer.target);
    std::filesystem::create_directories(writer.target.parent_path());
    writeFileBytes(writer.target, kOld);
    const auto before = folderEntries(writer.target.parent_path());
    arrange();
    const bool written = writer.write(true);
    restore();
    EXPECT_FALSE(written) << "the write was reported as a success";
    EXPECT_EQ(readFileBytes(writer.target), kOld);
    EXPECT_EQ(folderEntries(writer.target.parent_path()), before) << "a file was left beside the target";
}

} // namespace detail

// Runs the writer through every case; failures are reported as test failures
// naming the writer and the case.
inline void checkFileWriter(const FileWriter& writer)
{
    SCOPED_TRACE("writer: " + writer.name);
    const std::filesystem::path folder = writer.target.parent_path();
    std::filesystem::create_directories(folder);
    {
        SCOPED_TRACE("a link at the target");
        const TempDir elsewhere;
        const std::filesystem::path victim = elsewhere / "victim";
        writeFileBytes(victim, "not the writer's");
        detail::clearTarget(writer.target);
        std::filesystem::create_symlink(victim, writer.target);
        EXPECT_TRUE(writer.write(false));
        EXPECT_FALSE(std::filesystem::is_symlink(writer.target));
        EXPECT_TRUE(std::filesystem::is_regular_file(writer.target));
        EXPECT_EQ(readFileBytes(victim), "not the writer's");
    }
    {
        SCOPED_TRACE("a FIFO at the target");
        detail::clearTarget(writer.target);
        ASSERT_TRUE(makeFifo(writer.target));
        bool written = true;
        bool opened = false;
        {
            const FifoWatchdog watchdog(writer.target, std::chrono::seconds(1));
            written = writer.write(true);
            opened = watchdog.freed();
        }
        EXPECT_FALSE(written) << "the write was reported as a success";
        EXPECT_FALSE(opened) << "the writer opened the FIFO";
        EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(writer.target)));
        detail::clearTarget(writer.target);
    }
    {
        SCOPED_TRACE("a FIFO at the temporary name");
        const std::filesystem::path fifo = writer.target.string() + ".tmp";
        detail::clearTarget(writer.target);
        writeFileBytes(writer.target, "the user's last good contents");
        ASSERT_TRUE(makeFifo(fifo));
        bool written = false;
        bool opened = false;
        {
            const FifoWatchdog watchdog(fifo, std::chrono::seconds(1));
            written = writer.write(false);
            opened = watchdog.freed();
        }
        EXPECT_TRUE(written);
        EXPECT_FALSE(opened) << "the writer opened the FIFO";
        EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
        std::filesystem::remove(fifo);
    }
    {
        SCOPED_TRACE("a stale temporary file");
        const std::filesystem::path stale = writer.target.string() + ".tmp";
        detail::clearTarget(writer.target);
        writeFileBytes(writer.target, "the user's last good contents");
        std::filesystem::permissions(writer.target, std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write |
                                                        std::filesystem::perms::group_read);
        writeFileBytes(stale, "stale");
        std::filesystem::permissions(stale, std::filesystem::perms::all);
        EXPECT_TRUE(writer.write(false));
        EXPECT_EQ(std::filesystem::status(writer.target).permissions(), std::filesystem::perms::owner_read |
                                                                            std::filesystem::perms::owner_write |
                                                                            std::filesystem::perms::group_read);
        EXPECT_EQ(readFileBytes(stale), "stale");
        EXPECT_EQ(std::filesystem::status(stale).permissions(), std::filesystem::perms::all);
        std::filesystem::remove(stale);
    }
    {
        SCOPED_TRACE("a full disk");
        rlimit previousLimit{};
        ::getrlimit(RLIMIT_FSIZE, &previousLimit);
        struct sigaction previousAction {};
        detail::expectFailureKeepsOldFile(
            writer,
            [&] {
                struct sigaction ignore {};
                ignore.sa_handler = SIG_IGN;
                ::sigaction(SIGXFSZ, &ignore, &previousAction);
                const rlimit oneByte{1, previousLimit.rlim_max};
                ::setrlimit(RLIMIT_FSIZE, &oneByte);
            },
            [&] {
                ::setrlimit(RLIMIT_FSIZE, &previousLimit);
                ::sigaction(SIGXFSZ, &previousAction, nullptr);
            });
    }
    {
        SCOPED_TRACE("a read-only target");
        constexpr auto kReadOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read;
        detail::expectFailureKeepsOldFile(
            writer, [&] { std::filesystem::permissions(writer.target, kReadOnly); },
            [&] {
                EXPECT_EQ(std::filesystem::status(writer.target).permissions(), kReadOnly);
                std::filesystem::permissions(writer.target, std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::add);
            });
    }
    if (::geteuid() != 0) {
        SCOPED_TRACE("a read-only folder");
        detail::expectFailureKeepsOldFile(
            writer,
            [&] {
                std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::remove);
            },
            [&] {
                std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::add);
            });
    }
}

} // namespace orvane::test
