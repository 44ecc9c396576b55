// The editor's folder watcher on real folders: every kind of change a save can make
// (in place, appended, atomically renamed, created, deleted, moved away, attributes)
// reports its folder, links and files are refused, removed and deleted folders stop
// reporting, and an overflowing event queue reports every folder.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <orvane/appcommon/PathText.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>
#include <orvane/test/WindowTest.h>

#include "platform/FolderWatcher.h"

namespace orvane::editor {
namespace {

namespace fs = std::filesystem;

// Upper bound on one wait, in milliseconds. A wait ends as soon as its notice is seen, so only a
// missing notice costs the full ten seconds.
constexpr int kNoticeWaitMs = 10000;

class FolderWatcherTest : public orvane::test::WindowTest {
protected:
    // Creates the folder under the test's temporary directory and returns its path as text. The
    // tests pass that same string to the watcher and compare it with the reported one, so both
    // sides use one spelling.
    QString make(const char* name)
    {
        fs::create_directories(dir_.path() / name);
        return app::toQString(dir_.path() / name);
    }

    // Waits until `folder` has been reported.
    static bool reported(QSignalSpy& spy, const QString& folder)
    {
        // The wait runs the event loop, which lets queued notices arrive. Each check scans the spy
        // from its start, so a notice recorded before this call counts too, and repeated notices
        // or ones for other folders do no harm.
        return QTest::qWaitFor(
            [&] {
                for (const QList<QVariant>& call : spy) {
                    if (call.at(0).toString() == folder) {
                        return true;
                    }
                }
                return false;
            },
            kNoticeWaitMs);
    }

    orvane::test::TempDir dir_;
};

TEST_F(FolderWatcherTest, EveryWayOfChangingAFileReportsItsFolder)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder, const fs::path& elsewhere)> change;
    };
    const Case cases[] = {
        {"rewritten in place", [](const fs::path& f, const fs::path&) { test::writeFileBytes(f / "a.png", "new"); }},
        {"appended to",
         [](const fs::path& f, const fs::path&) { std::ofstream(f / "a.png", std::ios::app) << "more"; }},
        {"renamed over",
         [](const fs::path& f, const fs::path&) {
             test::writeFileBytes(f / "a.png.tmp", "new");
             fs::rename(f / "a.png.tmp", f / "a.png");
         }},
        {"moved in",
         [](const fs::path& f, const fs::path& e) {
             test::writeFileBytes(e / "b.png", "b");
             // The file was written outside the watched folder, so its arrival by rename is the
             // only change the watcher can see.
             fs::rename(e / "b.png", f / "b.png");
         }},
        {"moved away", [](const fs::path& f, const fs::path& e) { fs::rename(f / "a.png", e / "a.png"); }},
        {"created empty", [](const fs::path& f, const fs::path&) { std::ofstream(f / "c.png").close(); }},
        {"deleted", [](const fs::path& f, const fs::path&) { fs::remove(f / "a.png"); }},
        {"attributes",
         [](const fs::path& f, const fs::path&) {
             // Replaces the whole mode with owner read; the file's content and name stay as they
             // were.
             fs::permissions(f / "a.png", fs::perms::owner_read, fs::perm_options::replace);
         }},
        {"new folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f / "Sub"); }},
    };
    const QString elsewhere = make("elsewhere");
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case (case0, case1 and so on), so a file that one case
        // deletes or moves is there again for the next.
        const QString folder = make(("case" + std::to_string(index++)).c_str());
        // Written before the folder is watched, so that this setup cannot be what gets reported.
        test::writeFileBytes(app::toPath(folder) / "a.png", "old");
        FolderWatcher watcher;
        ASSERT_TRUE(watcher.addPath(folder));
        QSignalSpy spy(&watcher, &FolderWatcher::directoryChanged);
        c.change(app::toPath(folder), app::toPath(elsewhere));
        EXPECT_TRUE(reported(spy, folder));
    }
}

TEST_F(FolderWatcherTest, RefusesLinksAndFilesAndForgetsRemovedAndDeletedFolders)
{
    const QString kept = make("kept");
    const QString removed = make("removed");
    const QString deleted = make("deleted");
    // The link's target is a real folder that is itself accepted below, so the refusal is down to
    // the link.
    fs::create_directory_symlink(app::toPath(kept), dir_.path() / "link");
    test::writeFileBytes(dir_.path() / "file.txt", "x");

    FolderWatcher watcher;
    EXPECT_FALSE(watcher.addPath(app::toQString(dir_.path() / "link"))) << "a link to a folder is never followed";
    EXPECT_FALSE(watcher.addPath(app::toQString(dir_.path() / "file.txt")));
    EXPECT_FALSE(watcher.addPath(app::toQString(dir_.path() / "missing")));
    EXPECT_TRUE(watcher.addPaths({kept, removed, deleted}).isEmpty());
    EXPECT_FALSE(watcher.addPath(kept)) << "already watched";
    QSignalSpy spy(&watcher, &FolderWatcher::directoryChanged);

    EXPECT_TRUE(watcher.removePath(removed));
    EXPECT_FALSE(watcher.removePath(removed));
    test::writeFileBytes(app::toPath(removed) / "a.txt", "x");
    // Deleted while still watched, unlike the removed folder, which was given up through
    // removePath first.
    fs::remove_all(app::toPath(deleted));
    EXPECT_TRUE(reported(spy, deleted)) << "a deleted folder is reported once more";
    // Events arrive in order: the kept folder's notice comes after anything about the removed one.
    test::writeFileBytes(app::toPath(kept) / "a.txt", "x");
    ASSERT_TRUE(reported(spy, kept));
    for (const QList<QVariant>& call : spy) {
        EXPECT_NE(call.at(0).toString(), removed);
    }
    // Nobody called removePath for this folder: the watcher dropped it by itself. The check comes
    // after the wait for its last notice.
    EXPECT_FALSE(watcher.contains(deleted));
    EXPECT_FALSE(watcher.contains(removed));
    EXPECT_TRUE(watcher.contains(kept));
    // The exact list also shows that the refused paths left no entry and that adding the kept
    // folder twice did not list it twice.
    EXPECT_EQ(watcher.directories(), QStringList{kept});
}

TEST_F(FolderWatcherTest, AnOverflowingQueueReportsEveryFolder)
{
    QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    ASSERT_TRUE(limitFile.open(QIODevice::ReadOnly));
    // Text that is not a number gives 0, which the check below turns into a skip.
    const long long limit = limitFile.readAll().trimmed().toLongLong();
    if (limit <= 0 || limit > 200000) {
        GTEST_SKIP() << "event queue of " << limit << " is too long to fill here";
    }

    const QString busy = make("busy");
    const QString quiet = make("quiet");
    test::writeFileBytes(app::toPath(busy) / "a", "a");
    test::writeFileBytes(app::toPath(busy) / "b", "b");
    FolderWatcher watcher;
    ASSERT_TRUE(watcher.addPaths({busy, quiet}).isEmpty());
    QSignalSpy spy(&watcher, &FolderWatcher::directoryChanged);
    // Alternating files, so the system cannot merge consecutive events into one.
    for (long long i = 0; i <= limit; ++i) {
        const fs::path file = app::toPath(busy) / (i % 2 == 0 ? "a" : "b");
        // The mode flips on every visit to a file, so each call is a real change: for i = 0 to 3,
        // a and b become read-only, then a and b get all owner rights back. The loop makes limit +
        // 1 changes without an event loop turn.
        fs::permissions(file, i % 4 < 2 ? fs::perms::owner_read : fs::perms::owner_all, fs::perm_options::replace);
    }
    // Nothing in the quiet folder was touched, so its notice can only come from the overflow.
    EXPECT_TRUE(reported(spy, quiet)) << "the quiet folder is reported so that it is looked at again";
}

} // namespace
} // namespace orvane::editor
