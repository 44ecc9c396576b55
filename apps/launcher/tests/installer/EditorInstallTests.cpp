// Full installations over HTTP: the records, the files and the editor that runs,
// packages laid out either way, hostile and broken downloads, cancel and refusals.

#include <orvane/launcher/EditorInstaller.h>

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <orvane/launcher/EditorExecutable.h>
#include <orvane/launcher/FileList.h>
#include <orvane/test/LogCapture.h>

#include "installer/InstallHarness.h"

namespace orvane::launcher {
namespace {

using EditorInstall = InstallTest;

TEST_F(EditorInstall, InstallsAPackageRecordsItAndTheEditorRuns)
{
    const PackageInfo package = publishPackage(QStringLiteral("1.2.0.zip"), EditorTree::editor("1.2.0").zip(scratch));
    // Capturing starts before install(), because the "downloading" line checked at the end is
    // logged as the job begins.
    test::LogCapture log;
    // install() returns while the job is still running, so busy() is checked right after it and
    // everything about the outcome only after waitForEnd().
    installer.install(release(QStringLiteral("1.2.0")), package);
    EXPECT_TRUE(installer.busy());
    waitForEnd();

    ASSERT_TRUE(completed) << failures.join(u'\n').toStdString();
    EXPECT_EQ(reports(), 1);
    EXPECT_FALSE(installer.busy());
    EXPECT_FALSE(installer.lastInstallWasDelta());
    const std::filesystem::path folder = root / "1.2.0";
    EXPECT_EQ(completed->folder.toStdString(), folder.string());
    EXPECT_EQ(runProgram(completed->executable), QStringLiteral("Orvane Engine 1.2.0 (Release)"));

    // The record is read back from the disk rather than from the completion report. Its source and
    // checksum must be those of the package description, and "full" agrees with
    // lastInstallWasDelta() being false.
    const auto record = nlohmann::json::parse(test::readFileBytes(folder / "orvane-install.json"));
    EXPECT_EQ(record["executable"], "bin/orvane-editor");
    EXPECT_EQ(record["source"], package.url.toString().toStdString());
    EXPECT_EQ(record["sha256"], package.sha256.toStdString());
    EXPECT_EQ(record["update"], "full");
    EXPECT_EQ(record["version"], "1.2.0");
    const QString installedAt = QString::fromStdString(record["installedAt"].get<std::string>());
    EXPECT_TRUE(installedAt.endsWith(u'Z'));
    // secsTo() is signed, so abs() accepts a clock difference in either direction, up to a minute.
    EXPECT_LE(std::abs(QDateTime::fromString(installedAt, Qt::ISODate).secsTo(QDateTime::currentDateTimeUtc())), 60);

    const auto scanned = scanFolder(QString::fromStdString(folder.string()));
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned->size(), 3u);
    // The stored list must equal, byte for byte, a new scan of the finished folder. The scan
    // therefore has to leave out orvane-files.json itself, since a file cannot hold its own hash.
    EXPECT_EQ(test::readFileBytes(folder / "orvane-files.json"), fileListJson(*scanned).toStdString());

    // The downloads folder stays but is emptied, and no staging folder remains beside the
    // installed version.
    EXPECT_EQ(rootEntries(), (QStringList{".downloads", "1.2.0"}));
    EXPECT_TRUE(std::filesystem::is_empty(root / ".downloads"));

    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(qlonglong(package.size), qlonglong(package.size)));
    // Each report must be strictly higher than the one before: 100, 250, 400 passes, a repeated
    // 250 fails. Starting at 1 gives every report a predecessor, and a single report skips the
    // loop.
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GT(progress[i].first, progress[i - 1].first);
    }
    const auto infos = log.texts(LogLevel::Info, "Launcher");
    // This is an ASSERT because the next lines index both messages.
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0], "downloading Orvane 1.2.0 from " + package.url.toString().toStdString());
    EXPECT_EQ(infos[1], "installed Orvane 1.2.0 (full package, 3 files) in " + folder.string());
}

TEST_F(EditorInstall, InstallsPackagesLaidOutEitherWayAndMadeWithoutModes)
{
    struct Case {
        const char* name;
        std::string prefix;
        // The host decides whether the archive's entries carry Unix modes; kDosHost makes a
        // package without them.
        std::uint8_t host;
    };
    const Case cases[] = {
        {"files at the top", "", test::kUnixHost},
        {"inside one top folder", "orvane-1.2.0/", test::kUnixHost},
        {"made on DOS, without modes", "", test::kDosHost},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds install 1.2.0, 1.2.1 and 1.2.2 into the same root, since a version that is
        // already installed would be refused. The second round thus unpacks the prefix
        // "orvane-1.2.0/" as version 1.2.1: the top folder's name does not have to match the
        // version.
        const QString version = QStringLiteral("1.2.%1").arg(round++);
        const QByteArray zip = EditorTree::editor(version.toStdString()).zip(scratch, c.prefix, c.host);
        installer.install(release(version), publishPackage(version + QStringLiteral(".zip"), zip));
        // This drops the previous round's result, so the ASSERT below can pass only on this
        // round's. It runs after install(), so a completion reported inside that call would be
        // lost; the job has to end during waitForEnd().
        completed.reset();
        waitForEnd();
        ASSERT_TRUE(completed) << failures.join(u'\n').toStdString();
        // The DOS package brings no execute permission, so in that round the launch depends on
        // permissions the installer sets by itself.
        EXPECT_EQ(runProgram(completed->executable), QStringLiteral("Orvane Engine %1 (Release)").arg(version));
        // The top folder must be stripped: otherwise the second round would put this file in
        // 1.2.1/orvane-1.2.0/data.
        EXPECT_TRUE(std::filesystem::exists(root / version.toStdString() / "data" / "engine.pak"));
        EXPECT_FALSE(std::filesystem::exists(root / (".staging-" + version.toStdString())));
    }
}

TEST_F(EditorInstall, RecordsTheHashesOfFilesReplacedWhileUnpacking)
{
    // Files are hashed as they are unpacked; a later entry of the same path (a
    // second copy, or a link materialised over it) must win.
    const std::string large(256 * 1024, 'a');
    // The replaced files come first and more data after them, enough to unpack on
    // several threads, so their first hashes are done long before they are replaced.
    EditorTree tree = EditorTree::editor("1.2.0");
    // Both entries go to the front of the archive with content that must not survive. Their
    // distinct first words tell the copies apart, while the 256 KiB tail gives each something to
    // hash.
    tree.files.insert(tree.files.begin(),
                      {{"lib/libbig.so", "replaced by the link " + large}, {"data/twice.pak", "first " + large}});
    tree.files.push_back({"data/filler.pak", std::string(8 << 20, 'f')});
    tree.files.push_back({"data/twice.pak", "second " + large});
    tree.files.push_back({"lib/libbig.so.1", "library " + large});
    // The target is relative to the link's own folder, so it means lib/libbig.so.1. That path is
    // also a plain file earlier in the archive, which is what the link has to replace.
    tree.links.push_back({"lib/libbig.so", "libbig.so.1"});
    installer.install(release(QStringLiteral("1.2.0")), publishPackage(QStringLiteral("1.2.0.zip"), tree.zip(scratch)));
    waitForEnd();

    ASSERT_TRUE(completed) << failures.join(u'\n').toStdString();
    const std::filesystem::path folder = root / "1.2.0";
    EXPECT_EQ(test::readFileBytes(folder / "data/twice.pak"), "second " + large);
    EXPECT_EQ(test::readFileBytes(folder / "lib/libbig.so"), "library " + large);
    const auto scanned = scanFolder(QString::fromStdString(folder.string()));
    ASSERT_TRUE(scanned);
    // Correct contents alone are not enough: if the hash of the first data/twice.pak were kept,
    // the two checks above would pass and this one would fail.
    EXPECT_EQ(test::readFileBytes(folder / "orvane-files.json"), fileListJson(*scanned).toStdString());
}

TEST_F(EditorInstall, FailedDownloadsAndHostilePackagesLeaveOnlyTheDownloadsFolder)
{
    const QByteArray good = EditorTree::editor("2.0.0").zip(scratch);
    EditorTree noEditor = EditorTree::editor("2.0.0");
    // The first file of the tree is bin/orvane-editor; the first case relies on that order.
    noEditor.files.erase(noEditor.files.begin());
    QByteArray corrupted = good;
    // The XOR flips four bits, so the byte changes whatever its value was. The length stays the
    // same, which leaves the checksum as the only thing that can reveal the damage.
    corrupted[corrupted.size() / 2] = static_cast<char>(corrupted[corrupted.size() / 2] ^ 0x5a);
    // The package holds a proper editor, so it cannot be refused for lacking one before the bad
    // path is met. The same goes for the next archive.
    std::vector<test::RawZipEntry> escaping = {test::fileEntry("bin/orvane-editor", test::editorScript("2.0.0"), 0755),
                                               test::fileEntry("../escaped", "outside")};
    test::writeZip(scratch / "escaping.zip", escaping);
    const QByteArray escapingZip = QByteArray::fromStdString(test::readFileBytes(scratch / "escaping.zip"));
    std::vector<test::RawZipEntry> bomb = {test::fileEntry("bin/orvane-editor", test::editorScript("2.0.0"), 0755),
                                           test::fileEntry("data/huge", std::string(64, 'x'))};
    // The entry holds 64 bytes but declares 9 GiB, so the refusal has to come from the declared
    // size. The ull suffix matters: 9 << 30 does not fit a 32-bit int.
    bomb.back().announcedSize = 9ull << 30;
    test::writeZip(scratch / "bomb.zip", bomb);
    const QByteArray bombZip = QByteArray::fromStdString(test::readFileBytes(scratch / "bomb.zip"));

    struct Case {
        const char* name;
        QByteArray served;   // what the server sends
        QByteArray announced; // what the feed describes
        QString error;
    };
    // An empty "announced" means that the description matches what is sent. Otherwise size and
    // checksum come from the good package, as with "one byte short", where the server sends size -
    // 1 bytes of the announced size.
    const Case cases[] = {
        {"no editor in the package", noEditor.zip(scratch), {}, "The package does not contain bin/orvane-editor."},
        {"one byte short", good.first(good.size() - 1), good,
         QStringLiteral("The download is incomplete (%1 of %2 bytes).").arg(good.size() - 1).arg(good.size())},
        {"one byte long", good + "x", good, "The download is larger than announced."},
        {"corrupted", corrupted, good, "The download is corrupted (checksum mismatch)."},
        {"an entry leaving the package",
         escapingZip,
         {},
         "Cannot unpack the package: unsafe path in archive: '../escaped'"},
        {"expanding past the limit", bombZip, {}, "Cannot unpack the package: archive expands beyond the allowed size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        PackageInfo package =
            publishPackage(QStringLiteral("2.0.0.zip"), c.announced.isEmpty() ? c.served : c.announced);
        // This replaces the body that publishPackage() put at the same address, while the
        // description keeps the announced size and checksum. In the opposite order the announced
        // bytes would be sent and the mismatch would be gone.
        server.serve(QStringLiteral("/2.0.0.zip"), c.served);
        installer.install(release(QStringLiteral("2.0.0")), package);
        waitForEnd();
        // Comparing the whole list also proves that the failure is reported exactly once.
        EXPECT_EQ(failures, QStringList{c.error});
        EXPECT_FALSE(completed);
        EXPECT_FALSE(installer.busy());
        expectOnlyEmptyDownloads();
    }
    // From a staging folder in the root, "../escaped" would land in the root, where
    // expectOnlyEmptyDownloads() looks. This covers the folder above it as well.
    EXPECT_FALSE(std::filesystem::exists(root.path().parent_path() / "escaped"));

    failures.clear();
    PackageInfo missing = publishPackage(QStringLiteral("2.0.0.zip"), good);
    // Only the address is wrong; size and checksum still describe a good package.
    missing.url = server.url(QStringLiteral("/nowhere.zip"));
    installer.install(release(QStringLiteral("2.0.0")), missing);
    waitForEnd();
    ASSERT_EQ(failures.size(), 1);
    // Only the prefix is compared, because the rest of the message depends on the network error.
    EXPECT_TRUE(failures.front().startsWith(QStringLiteral("Download failed: "))) << failures.front().toStdString();
    expectOnlyEmptyDownloads();
}

TEST_F(EditorInstall, CancelDuringTheDownloadEndsTheJob)
{
    const QByteArray zip = EditorTree::editor("2.1.0").zip(scratch);
    const PackageInfo package = publishPackage(QStringLiteral("2.1.0.zip"), zip);
    // The server sends half of the package and then holds back the rest, so the download cannot
    // finish before cancel() is called.
    server.stall(QStringLiteral("/2.1.0.zip"), zip, zip.size() / 2);
    installer.install(release(QStringLiteral("2.1.0")), package);
    // The first progress report shows that data is arriving; cancelling earlier could hit the job
    // before its download has begun.
    runUntil([&] { return !progress.empty(); });
    ASSERT_FALSE(progress.empty());
    installer.cancel();
    waitForEnd();
    EXPECT_EQ(failures, QStringList{"Installation cancelled."});
    expectOnlyEmptyDownloads();
}

TEST_F(EditorInstall, RefusesWhatCannotStartAndLeavesARunningJobAlone)
{
    writeInstalledEditor(root.path(), "1.0.0", installRecord("1.0.0"));
    const QByteArray zip = EditorTree::editor("3.0.0").zip(scratch);
    const PackageInfo package = publishPackage(QStringLiteral("3.0.0.zip"), zip);
    PackageInfo oddPlatform = package;
    oddPlatform.platform = QStringLiteral("../linux");

    const Refusal cases[] = {
        {"invalid version", QStringLiteral("3.0"), package, "Invalid version '3.0'."},
        {"installed already", QStringLiteral("1.0.0"), package, "Orvane 1.0.0 is already installed."},
        {"a platform that is no plain name", QStringLiteral("3.0.0"), oddPlatform, "Invalid platform '../linux'."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        // There is no waitForEnd() here: a refusal must be reported before install() returns, and
        // busy() must not have been set.
        installer.install(release(c.version), c.package);
        EXPECT_EQ(failures, QStringList{c.error});
        EXPECT_FALSE(installer.busy());
    }
    // Refusals come before any work: nothing was requested from the server, and the root did not
    // even get a .downloads folder.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(rootEntries(), QStringList{"1.0.0"});

    // After 100 bytes the first job hangs, which keeps it running while a second one is asked for.
    server.stall(QStringLiteral("/3.0.0.zip"), zip, 100);
    failures.clear();
    installer.install(release(QStringLiteral("3.0.0")), package);
    runUntil([&] { return !progress.empty(); });
    // The version is valid and not installed, so only the running job can be the reason for the
    // refusal.
    installer.install(release(QStringLiteral("3.1.0")), package);
    EXPECT_EQ(failures, QStringList{"Another installation is in progress."});
    EXPECT_TRUE(installer.busy());
    installer.cancel();
    waitForEnd();
    // The list was not cleared in between, so it shows both reports in order: one for the refused
    // call, one for the cancelled job.
    EXPECT_EQ(failures, (QStringList{"Another installation is in progress.", "Installation cancelled."}));
}

TEST_F(EditorInstall, DoesNotMoveOntoALeftOverVersionFolder)
{
    std::filesystem::create_directories(root / "4.0.0");
    // The folder has no install record, so it does not count as an installed version. The job gets
    // past the first checks, downloads and unpacks, and fails only at the final move.
    test::writeFileBytes(root / "4.0.0" / "notes.txt", "mine");
    const PackageInfo package = publishPackage(QStringLiteral("4.0.0.zip"), EditorTree::editor("4.0.0").zip(scratch));
    installer.install(release(QStringLiteral("4.0.0")), package);
    waitForEnd();
    EXPECT_EQ(failures, QStringList{"Cannot move the editor into " + rootPath() + "/4.0.0."});
    // The unpacked editor is cleared away, while the folder that was in the way keeps its content.
    EXPECT_EQ(rootEntries(), (QStringList{".downloads", "4.0.0"}));
    EXPECT_EQ(test::readFileBytes(root / "4.0.0" / "notes.txt"), "mine");
    EXPECT_FALSE(std::filesystem::exists(root / "4.0.0" / "bin"));
}

} // namespace
} // namespace orvane::launcher
