// Delta updates over HTTP from an installed older version: what is copied, what is
// downloaded, the fall back to the full package for every fault of the file list
// or its files, and cancel in each step.

#include <orvane/launcher/EditorInstaller.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include <orvane/launcher/FileList.h>
#include <orvane/test/LogCapture.h>

#include "installer/EditorInstallerProbe.h"
#include "installer/InstallHarness.h"

namespace orvane::launcher {
namespace {

const QString kOld = QStringLiteral("1.0.0");
const QString kNew = QStringLiteral("1.1.0");

// Sets up both ends of an update: an older version on disk and a newer one on the test server. A
// test then installs kNew and compares the folder, the requests the server saw and the "update"
// member of the record, which tells a delta from a full installation.
class EditorInstallDelta : public InstallTest {
protected:
    // <root>/<version> as an installation leaves it, with its file list.
    void installOld(const QString& version, const EditorTree& tree)
    {
        const std::filesystem::path folder = root / version.toStdString();
        tree.write(folder);
        test::writeFileBytes(folder / "orvane-install.json", installRecord(version.toStdString()));
        // The list is made from the files just written, so its hashes are true at this point. The
        // record written before it does not get in, since scanFolder leaves out the installer's
        // own files.
        const auto files = scanFolder(QString::fromStdString(folder.string()));
        ASSERT_TRUE(files);
        test::writeFileBytes(folder / "orvane-files.json", fileListJson(*files).toStdString());
    }

    // Serves the release's package, its file list (or `list` in its place) and a
    // blob of every file.
    PackageInfo publishRelease(const EditorTree& tree, std::optional<QByteArray> list = std::nullopt)
    {
        PackageInfo package = publishPackage(kNew + QStringLiteral(".zip"), tree.zip(scratch));
        // Size and hash in the package are taken from the bytes really served, also when a test
        // passes its own list. A bad list therefore gets past the comparison with the feed and
        // reaches the parser, where its real fault is found.
        const QByteArray listBytes = list.value_or(fileListJson(tree.fileList()));
        server.serve(QStringLiteral("/files/1.1.0.json"), listBytes);
        package.filesUrl = server.url(QStringLiteral("/files/1.1.0.json"));
        package.filesSize = static_cast<std::uint64_t>(listBytes.size());
        package.filesSha256 = sha256Hex(listBytes);
        package.blobsUrl = server.url(QStringLiteral("/blobs/"));
        // Blobs are addressed by the hash of their content, so files with the same content share
        // one address.
        for (const EditorTree::File& file : tree.files) {
            const QByteArray content = QByteArray::fromStdString(file.content);
            server.serve(QStringLiteral("/blobs/") + QString::fromLatin1(sha256Hex(content)), content);
        }
        return package;
    }

    // Keeps the order of the requests, which the tests compare as well.
    QStringList blobRequests() const { return server.requestedTargets().filter(QStringLiteral("/blobs/")); }

    static QString blobOf(const std::string& content)
    {
        return QStringLiteral("/blobs/") + QString::fromLatin1(sha256Hex(QByteArray::fromStdString(content)));
    }

    std::string recordUpdate() const
    {
        // Without an "update" member the lookup gives null, and turning that into a string throws,
        // which fails the test.
        return nlohmann::json::parse(test::readFileBytes(root / "1.1.0" / "orvane-install.json"))["update"];
    }

    // The installed version holds exactly the tree's files and content.
    void expectInstalledTree(const EditorTree& tree) const
    {
        // The scan leaves out the record and the file list of the installation, so only the
        // release's own files are compared.
        const auto scanned = scanFolder(QString::fromStdString((root / "1.1.0").string()));
        ASSERT_TRUE(scanned);
        QStringList installed;
        for (const FileEntry& entry : *scanned) {
            // A symbolic link is scanned with an empty hash. The links expected below carry the
            // hash of their target, so they match only if they were installed as copies.
            installed.append(entry.path + u' ' + QString::fromLatin1(entry.sha256));
        }
        QStringList expected;
        for (const EditorTree::File& file : tree.files) {
            expected.append(QString::fromStdString(file.path) + u' ' +
                            QString::fromLatin1(sha256Hex(QByteArray::fromStdString(file.content))));
        }
        for (const EditorTree::Link& link : tree.links) {
            // A link's target is relative to the link's folder: for "bin/orvane" the prefix is
            // "bin/" and the target "bin/orvane-editor". At the top level rfind finds nothing,
            // npos + 1 wraps to 0 and the prefix is empty.
            const std::string folder = link.path.substr(0, link.path.rfind('/') + 1);
            const std::string target = folder + link.target;
            const auto file = std::ranges::find(tree.files, target, &EditorTree::File::path);
            // Has to stop here, as the iterator is read on the next line.
            ASSERT_NE(file, tree.files.end());
            expected.append(QString::fromStdString(link.path) + u' ' +
                            QString::fromLatin1(sha256Hex(QByteArray::fromStdString(file->content))));
        }
        installed.sort();
        expected.sort();
        EXPECT_EQ(installed, expected);
    }
};

TEST_F(EditorInstallDelta, CopiesEveryUnchangedFileAndDownloadsNothing)
{
    const EditorTree tree = EditorTree::editor("1.1.0");
    // The same tree serves as the old and the new version, so no file differs and each one can
    // come from the disk.
    installOld(kOld, tree);
    const PackageInfo package = publishRelease(tree);
    test::LogCapture log;
    installer.install(release(kNew), package);
    waitForEnd();

    ASSERT_TRUE(completed) << failures.join(u'\n').toStdString();
    EXPECT_TRUE(installer.lastInstallWasDelta());
    EXPECT_EQ(recordUpdate(), "delta");
    // No file is downloaded, so no progress is reported; the request for the file list does not
    // count as progress.
    EXPECT_TRUE(progress.empty());
    // Neither the package nor a blob was asked for.
    EXPECT_EQ(server.requestedTargets(), QStringList{"/files/1.1.0.json"});
    EXPECT_EQ(runProgram(completed->executable), QStringLiteral("Orvane Engine 1.1.0 (Release)"));
    // The new version keeps its own file list, from which the next update can start.
    EXPECT_EQ(test::readFileBytes(root / "1.1.0" / "orvane-files.json"), fileListJson(tree.fileList()).toStdString());
    expectInstalledTree(tree);
    EXPECT_EQ(rootEntries(), (QStringList{".downloads", "1.0.0", "1.1.0"}));
    EXPECT_TRUE(std::filesystem::is_empty(root / ".downloads"));
    const auto infos = log.texts(LogLevel::Info, "Launcher");
    EXPECT_NE(std::ranges::find(infos, "update to Orvane 1.1.0: 0 of 3 files changed (0.0 MiB to download)"),
              infos.end());
}

TEST_F(EditorInstallDelta, DownloadsChangedAndAlteredFilesWithTheirModesAndMakesLinksCopies)
{
    installOld(kOld, EditorTree::editor("1.1.0"));
    // Altered since it was installed, keeping its size: its listed hash is a lie now.
    std::string altered(1000, 's');
    // One changed character leaves the length at 1000, so comparing sizes would not notice; the
    // file has to be hashed again before it is copied.
    altered[10] = 'X';
    test::writeFileBytes(root / "1.0.0" / "data" / "shaders" / "lit.spv", altered);

    EditorTree tree = EditorTree::editor("1.1.0");
    tree.file("data/engine.pak").content += "changed";
    tree.files.push_back({"tools/pack.sh", "#!/bin/sh\necho packed\n", kExecutableMode});
    // Asks for write access for everyone; the check at the end expects the bits for group and
    // others to be gone.
    tree.files.push_back({"data/shared.cfg", "shared", 0666});
    // data/current.pak points to a file that changes in this release, so its copy can only be
    // right if it is made after that file has been downloaded.
    tree.links = {{"bin/orvane", "orvane-editor"}, {"data/current.pak", "engine.pak"}};
    const PackageInfo package = publishRelease(tree);
    installer.install(release(kNew), package);
    waitForEnd();

    ASSERT_TRUE(completed) << failures.join(u'\n').toStdString();
    EXPECT_TRUE(installer.lastInstallWasDelta());
    EXPECT_EQ(recordUpdate(), "delta");
    // The shader is the same in both versions but is fetched all the same, because the copy on
    // disk was altered. The links add no request, since their content is already there.
    const QStringList changed = {blobOf(tree.file("data/engine.pak").content),
                                 blobOf(tree.file("data/shaders/lit.spv").content),
                                 blobOf(tree.file("tools/pack.sh").content), blobOf("shared")};
    EXPECT_EQ(blobRequests(), changed);
    expectInstalledTree(tree);

    // The sum of the four downloads: 1000 is the shader and 6 the length of "shared". Copied files
    // do not count, and the total must stay the same from the first report to the last.
    const qlonglong total =
        qlonglong(tree.file("data/engine.pak").content.size() + 1000 + tree.file("tools/pack.sh").content.size() + 6);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(total, total));
    EXPECT_TRUE(std::ranges::all_of(progress, [&](const auto& entry) { return entry.second == total; }));

    const std::filesystem::path folder = root / "1.1.0";
    EXPECT_EQ(runProgram(QString::fromStdString((folder / "bin" / "orvane").string())),
              QStringLiteral("Orvane Engine 1.1.0 (Release)"));
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "bin" / "orvane"));
    EXPECT_EQ(runProgram(QString::fromStdString((folder / "tools" / "pack.sh").string())), QStringLiteral("packed"));
    const auto shared = std::filesystem::status(folder / "data" / "shared.cfg").permissions();
    EXPECT_EQ(shared & (std::filesystem::perms::group_write | std::filesystem::perms::others_write),
              std::filesystem::perms::none);
}

TEST_F(EditorInstallDelta, FallsBackToThePackageWhenTheDeltaCannotGoOn)
{
    const EditorTree oldTree = EditorTree::editor("1.0.0");
    installOld(kOld, oldTree);
    EditorTree tree = EditorTree::editor("1.1.0");
    // Makes the shader differ from the installed one while keeping its length, so the delta has
    // something to download and the cases with bad or missing blobs can fail.
    tree.file("data/shaders/lit.spv").content = std::string(1000, 't');
    const QByteArray goodList = fileListJson(tree.fileList());

    std::vector<FileEntry> escaping = tree.fileList();
    escaping.push_back({QStringLiteral("../escaped"), 1, QByteArray(64, 'a'), kFileMode, {}});
    std::vector<FileEntry> enormous = tree.fileList();
    // Each entry has 3 GiB and passes the check of a single file; only the sum of more than 9 GiB
    // breaks the limit. The shift needs the unsigned 64-bit literal, as 3 << 30 does not fit in an
    // int.
    for (int i = 0; i < 3; ++i) {
        enormous.push_back({QStringLiteral("data/huge%1").arg(i), 3ull << 30, QByteArray(64, 'a'), kFileMode, {}});
    }
    EditorTree withoutEditor = tree;
    // The first file of the tree is bin/orvane-editor. Only the list loses it; the package is
    // still made from the whole tree, so the full installation can succeed.
    withoutEditor.files.erase(withoutEditor.files.begin());

    struct Case {
        const char* name;
        // Called once per case inside the loop, not when the table is built. Each call publishes
        // the good release again and then spoils one thing, so no fault carries over to the next
        // case.
        std::function<PackageInfo()> publish;
        std::string reason; // the start of the logged reason
    };
    const std::vector<Case> cases = {
        {"a changed file with the wrong content",
         [&] {
             PackageInfo package = publishRelease(tree);
             // As long as the right content, so only the checksum can refuse it.
             server.serve(blobOf(tree.file("data/shaders/lit.spv").content), QByteArray(1000, 'u'));
             return package;
         },
         "data/shaders/lit.spv does not match its checksum"},
        {"changed files missing on the server",
         [&] {
             PackageInfo package = publishRelease(tree);
             package.blobsUrl = server.url(QStringLiteral("/nowhere/"));
             return package;
         },
         "Error transferring"},
        {"a file list other than the feed's",
         [&] {
             PackageInfo package = publishRelease(tree);
             // A trailing space is still valid JSON, and the announced size grows with it, so the
             // hash is the only thing that no longer fits.
             server.serve(QStringLiteral("/files/1.1.0.json"), goodList + " ");
             package.filesSize += 1;
             return package;
         },
         "file list does not match the feed"},
        {"a file list longer than announced",
         [&] {
             PackageInfo package = publishRelease(tree);
             // A further 1 MiB of spaces while the announced size stays as it was.
             server.serve(QStringLiteral("/files/1.1.0.json"), goodList + QByteArray(1 << 20, ' '));
             return package;
         },
         "file list does not match the feed"},
        {"no file list",
         [&] {
             PackageInfo package = publishRelease(tree);
             package.filesUrl = server.url(QStringLiteral("/files/none.json"));
             return package;
         },
         "Error transferring"},
        {"a file list leaving the folder", [&] { return publishRelease(tree, fileListJson(escaping)); },
         "unsafe path in file list: '../escaped'"},
        {"a file list past the size limit", [&] { return publishRelease(tree, fileListJson(enormous)); },
         "file list exceeds the allowed size"},
        {"a file list without the editor", [&] { return publishRelease(tree, fileListJson(withoutEditor.fileList())); },
         "the file list has no bin/orvane-editor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        completed.reset();
        failures.clear();
        progress.clear();
        const PackageInfo package = c.publish();
        test::LogCapture log;
        installer.install(release(kNew), package);
        waitForEnd();

        ASSERT_TRUE(completed) << failures.join(u'\n').toStdString();
        EXPECT_FALSE(installer.lastInstallWasDelta());
        EXPECT_EQ(recordUpdate(), "full");
        expectInstalledTree(tree);
        const auto warnings = log.texts(LogLevel::Warn, "Launcher");
        ASSERT_EQ(warnings.size(), 1u);
        // Only the start of the reason is compared, because Qt's transfer errors go on with the
        // address of the test server.
        EXPECT_TRUE(warnings[0].starts_with("delta update not possible (" + c.reason)) << warnings[0];
        EXPECT_TRUE(warnings[0].ends_with("); downloading the full package")) << warnings[0];

        // After the fall back, progress counts the package from 0.
        const auto full =
            std::ranges::find_if(progress, [&](const auto& entry) { return entry.second == qlonglong(package.size); });
        ASSERT_NE(full, progress.end());
        EXPECT_TRUE(std::all_of(full, progress.end(),
                                [&](const auto& entry) { return entry.second == qlonglong(package.size); }));
        EXPECT_LE(full->first, qlonglong(package.size));
        // Pairs compare by their first member and then the second. The second is the same
        // throughout this part, so sorted means that the byte count never goes back.
        EXPECT_TRUE(std::is_sorted(full, progress.end()));
        EXPECT_EQ(progress.back().first, qlonglong(package.size));

        // Takes the new version away again, so the next case also starts with only 1.0.0 installed
        // and has to update from it.
        ASSERT_TRUE(installer.uninstall(kNew));
        EXPECT_EQ(rootEntries(), (QStringList{".downloads", "1.0.0"}));
    }
}

TEST_F(EditorInstallDelta, CancelInEachStepEndsTheJobAndLeavesNoStaging)
{
    installOld(kOld, EditorTree::editor("1.0.0"));
    const EditorTree tree = EditorTree::editor("1.1.0");
    EditorInstallerProbe probe(installer);

    struct Case {
        const char* name;
        // Starts the installation itself and cancels it at the chosen moment; the loop below only
        // waits for the end and checks what is left.
        std::function<void(const PackageInfo&)> cancelWhen;
        EditorTree released;
    };
    const std::vector<Case> cases = {
        {"while the file list downloads",
         [&](const PackageInfo& package) {
             server.stall(QStringLiteral("/files/1.1.0.json"));
             installer.install(release(kNew), package);
             // Waits until the server has seen the request, so the cancel hits a download under
             // way and not a job that has hardly begun.
             runUntil([&] { return server.requestedTargets().contains(QStringLiteral("/files/1.1.0.json")); });
             installer.cancel();
         },
         tree},
        {"while files are copied",
         [&](const PackageInfo& package) {
             // Asked for as soon as the file list has arrived, before the copy can end.
             const auto connection = QObject::connect(
                 &probe.state().network, &QNetworkAccessManager::finished, &installer, [&] { installer.cancel(); },
                 Qt::QueuedConnection);
             // The queued connection runs the cancel from the event loop, after the signal has
             // returned, and not in the middle of handling the reply.
             installer.install(release(kNew), package);
             runUntil([&] { return !installer.busy(); });
             // The installer and its network manager serve the next case too; left connected, its
             // first finished reply would cancel that job as well.
             QObject::disconnect(connection);
         },
         // Nothing to download after the copy, so only the copy step can see the cancel.
         EditorTree::editor("1.0.0")},
        {"while a changed file downloads",
         [&](const PackageInfo& package) {
             const QByteArray content = QByteArray::fromStdString(tree.file("data/engine.pak").content);
             server.stall(blobOf(tree.file("data/engine.pak").content), content, 100);
             installer.install(release(kNew), package);
             // The first progress report shows that the blob is on its way, so the cancel falls
             // into the download of a changed file.
             runUntil([&] { return !progress.empty(); });
             installer.cancel();
         },
         tree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        progress.clear();
        // Publishes afresh for each case, because the first one leaves the address of the file
        // list stalled.
        c.cancelWhen(publishRelease(c.released));
        waitForEnd();
        // Exactly one failure: a cancelled delta ends the job and must not be taken for a fault
        // that falls back to the full package.
        EXPECT_EQ(failures, QStringList{"Installation cancelled."});
        EXPECT_FALSE(completed);
        // The old version stays, no folder of the new one appears, and the download folder is kept
        // but must be empty.
        EXPECT_EQ(rootEntries(), (QStringList{".downloads", "1.0.0"}));
        EXPECT_TRUE(std::filesystem::is_empty(root / ".downloads"));
    }
}

} // namespace
} // namespace orvane::launcher
