// The installer's worker threads, fed from files rather than over HTTP: Qt reads
// file addresses on the installer's own thread, so under ThreadSanitizer these runs
// show the hand-over between the installer and its extraction and copy workers
// alone, without Qt's network thread (whose locks the tool cannot see).

#include <orvane/launcher/EditorInstaller.h>

#include <QDir>
#include <QFile>

#include <orvane/launcher/FileList.h>

#include "installer/DownloadHash.h"
#include "installer/EditorInstallerProbe.h"
#include "installer/InstallHarness.h"

namespace orvane::launcher {
namespace {

// This fixture keeps the harness's installer and waiting but describes releases by file addresses,
// so the same installer code runs without the HTTP server.
class EditorInstallThreads : public InstallTest {
protected:
    QUrl fileUrl(const std::filesystem::path& path) const
    {
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    }

    // The release's package, file list and blobs as files of a release folder.
    PackageInfo publishFiles(const QString& version, const EditorTree& tree)
    {
        // Every version goes to the same folder. A second call replaces files.json while older
        // packages and blobs stay, so a release's list must have been used before the next one is
        // published.
        const std::filesystem::path folder = scratch / "release";
        std::filesystem::create_directories(folder / "blobs");
        const QByteArray zip = tree.zip(scratch);
        const QByteArray list = fileListJson(tree.fileList());
        test::writeFileBytes(folder / (version.toStdString() + ".zip"), zip.toStdString());
        test::writeFileBytes(folder / "files.json", list.toStdString());
        for (const EditorTree::File& file : tree.files) {
            // A blob is named after the hash of its content, so equal files share one blob, and a
            // path named twice leaves a blob for each content.
            const QByteArray hash = sha256Hex(QByteArray::fromStdString(file.content));
            test::writeFileBytes(folder / "blobs" / hash.toStdString(), file.content);
        }
        PackageInfo package;
        package.platform = currentPlatform();
        package.url = fileUrl(folder / (version.toStdString() + ".zip"));
        package.size = static_cast<std::uint64_t>(zip.size());
        package.sha256 = sha256Hex(zip);
        package.filesUrl = fileUrl(folder / "files.json");
        package.filesSize = static_cast<std::uint64_t>(list.size());
        package.filesSha256 = sha256Hex(list);
        package.blobsUrl = fileUrl(folder / "blobs/");
        // The slash at the end of blobsUrl makes it a folder when names are resolved against it;
        // without the slash, a relative name would replace "blobs" instead of going inside it.
        return package;
    }
};

TEST_F(EditorInstallThreads, UnpacksAPackageThenCopiesAndDownloadsADelta)
{
    PackageInfo full = publishFiles(QStringLiteral("1.0.0"), EditorTree::editor("1.0.0"));
    // Without the address of a file list there is nothing to compare with, so the whole package is
    // unpacked.
    full.filesUrl = QUrl();
    installer.install(release(QStringLiteral("1.0.0")), full);
    waitForEnd();
    ASSERT_TRUE(completed) << failures.join(u'\n').toStdString();
    EXPECT_FALSE(installer.lastInstallWasDelta());

    // The first result is dropped so that the ASSERT after the second run cannot pass on it.
    completed.reset();
    EditorTree newer = EditorTree::editor("1.1.0");
    // Giving this file its 1.0.0 content lets the delta copy it from the installed version. The
    // editor itself differs between versions and has to come from a blob, so one run uses both
    // ways.
    newer.file("data/engine.pak").content = EditorTree::editor("1.0.0").file("data/engine.pak").content;
    installer.install(release(QStringLiteral("1.1.0")), publishFiles(QStringLiteral("1.1.0"), newer));
    waitForEnd();
    ASSERT_TRUE(completed) << failures.join(u'\n').toStdString();
    EXPECT_TRUE(installer.lastInstallWasDelta());
    EXPECT_EQ(runProgram(completed->executable), QStringLiteral("Orvane Engine 1.1.0 (Release)"));
}

TEST_F(EditorInstallThreads, ACancelDuringTheUnpackingLetsTheInstallationComplete)
{
    PackageInfo package = publishFiles(QStringLiteral("1.0.0"), EditorTree::editor("1.0.0"));
    package.filesUrl = QUrl();
    // Asked for as soon as the package has been read, while it is unpacked.
    EditorInstallerProbe probe(installer);
    // The queued connection puts the cancel into a later pass of the event loop, after the
    // handlers called directly by finished() have started the unpacking. A direct call could
    // arrive before that and cancel a job that has not reached the workers.
    QObject::connect(
        &probe.state().network, &QNetworkAccessManager::finished, &installer, [this] { installer.cancel(); },
        Qt::QueuedConnection);
    installer.install(release(QStringLiteral("1.0.0")), package);
    waitForEnd();
    // Once the unpacking has begun, a cancel has no effect: the job completes and reports no
    // failure.
    ASSERT_TRUE(completed) << failures.join(u'\n').toStdString();
    EXPECT_TRUE(failures.empty());
}

TEST_F(EditorInstallThreads, ACancelDuringTheCopyEndsTheJobWhenTheCopyIsDone)
{
    const EditorTree tree = EditorTree::editor("1.0.0");
    // Version 1.0.0 is laid down by hand, with its record and file list, so it can serve as the
    // base of a delta without an installation of its own.
    tree.write(root / "1.0.0");
    test::writeFileBytes(root / "1.0.0" / "orvane-install.json", installRecord("1.0.0"));
    test::writeFileBytes(root / "1.0.0" / "orvane-files.json", fileListJson(tree.fileList()).toStdString());

    // Asked for as soon as the file list has been read, while the copy runs.
    EditorInstallerProbe probe(installer);
    QObject::connect(
        &probe.state().network, &QNetworkAccessManager::finished, &installer, [this] { installer.cancel(); },
        Qt::QueuedConnection);
    // The new release has exactly the installed files, so all of them can be copied and the file
    // list is the only thing to fetch. Its arrival is therefore what triggers the cancel.
    installer.install(release(QStringLiteral("1.1.0")), publishFiles(QStringLiteral("1.1.0"), tree));
    waitForEnd();
    // Unlike during the unpacking, the cancel counts here: the new version is not put in place and
    // 1.0.0 remains.
    EXPECT_EQ(failures, QStringList{"Installation cancelled."});
    EXPECT_EQ(rootEntries(), (QStringList{".downloads", "1.0.0"}));
}

TEST_F(EditorInstallThreads, UnpacksLargeFilesAtOnceAndListsEachPathsLastContent)
{
    EditorTree tree = EditorTree::editor("1.0.0");
    for (char fill : {'a', 'b', 'c', 'd'}) {
        // Each file is 3 MiB of a letter of its own, so content that ends up under the wrong name
        // shows in the comparisons below.
        tree.files.push_back({std::string("data/") + fill + ".pak", std::string(3 << 20, fill)});
    }
    tree.files.push_back({"data/a.pak", std::string(3 << 20, 'z')}); // named twice: the last stays
    PackageInfo package = publishFiles(QStringLiteral("1.0.0"), tree);
    package.filesUrl = QUrl();
    installer.install(release(QStringLiteral("1.0.0")), package);
    waitForEnd();
    ASSERT_TRUE(completed) << failures.join(u'\n').toStdString();

    const std::filesystem::path folder = root / "1.0.0";
    EXPECT_EQ(test::readFileBytes(folder / "data/a.pak"), std::string(3 << 20, 'z'));
    EXPECT_EQ(test::readFileBytes(folder / "data/d.pak"), std::string(3 << 20, 'd'));
    const auto scanned = scanFolder(QString::fromStdString(folder.string()));
    ASSERT_TRUE(scanned);
    // The scan hashes what is on the disk, so a list that kept the hash of the first data/a.pak,
    // the one filled with 'a', would differ.
    EXPECT_EQ(test::readFileBytes(folder / "orvane-files.json"), fileListJson(*scanned).toStdString());
}

TEST_F(EditorInstallThreads, HashesADownloadBesideItsWritingInOrder)
{
    // Uneven chunks, some smaller than a read-back, some spanning several; the file
    // is closed before the digest is taken, as a finished download is.
    const QByteArray body = patterned(5 << 20);
    QFile file(QString::fromStdString((scratch / "download.part").string()));
    // The hash reads back what was written, hence ReadWrite. Unbuffered passes each write on at
    // once, so the bytes are in the file when written() announces them.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered));
    DownloadHash hash(file);
    qsizetype offset = 0;
    for (const qsizetype size : {1, 4095, (1 << 20) + 3, 17, (3 << 20) - 1}) {
        ASSERT_EQ(file.write(body.mid(offset, size)), size);
        offset += size;
        // written() takes the total length so far, not the size of the chunk: 1, 4096, 1052675,
        // 1052692 and 4198419 here, then 5242880 for the rest. It follows the write, since bytes
        // announced too early could not be read back.
        hash.written(offset);
    }
    ASSERT_EQ(file.write(body.mid(offset)), body.size() - offset);
    hash.written(body.size());
    file.close();
    EXPECT_EQ(hash.hexDigest(), sha256Hex(body));
}

TEST_F(EditorInstallThreads, ADownloadHashDroppedWhileHashingWaitsForItsJob)
{
    const QByteArray body = patterned(16 << 20);
    QFile file(QString::fromStdString((scratch / "download.part").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered));
    ASSERT_EQ(file.write(body), body.size());
    {
        DownloadHash hash(file);
        // The scope ends right after 16 MiB were announced, so the destructor is likely to meet a
        // running job. It must wait for it, or the job would go on using an object that is gone.
        hash.written(body.size());
    }
    DownloadHash again(file);
    // The file is already complete, so one call announces all of it. The new object starts from
    // the first byte, and the digest shows that the dropped one left the file usable.
    again.written(body.size());
    EXPECT_EQ(again.hexDigest(), sha256Hex(body));
}

} // namespace
} // namespace orvane::launcher
