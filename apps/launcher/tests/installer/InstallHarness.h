#pragma once

// What the installation tests share: an installer over a temporary root, the test
// HTTP server that publishes packages, file lists and blobs, editor file trees made
// in the test (the editor is a shell script that prints its banner), and the
// installer's reports collected until its job ends.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCryptographicHash>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <orvane/launcher/EditorInstaller.h>
#include <orvane/launcher/FileEntry.h>
#include <orvane/launcher/Platforms.h>
#include <orvane/test/EditorPackage.h>
#include <orvane/test/Files.h>
#include <orvane/test/TempDir.h>

#include <orvane/test/QStringPrinter.h>
#include "TestApplication.h"
#include "installer/EventLoopWait.h"
#include "installer/InstallFixtures.h"
#include <orvane/test/TestHttpServer.h>
#include <orvane/test/RawZipWriter.h>

namespace orvane::launcher {

inline QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// An editor installation's files, as a package, a file list or a folder holds them.
struct EditorTree {
    struct File {
        std::string path;
        std::string content;
        int mode = kFileMode;
    };
    struct Link {
        std::string path;
        std::string target; // relative to the link's folder
    };
    std::vector<File> files;
    std::vector<Link> links;

    // bin/orvane-editor printing the version's banner, and two data files.
    static EditorTree editor(const std::string& version)
    {
        EditorTree tree;
        tree.files = {
            {"bin/orvane-editor", test::editorScript(version), kExecutableMode},
            {"data/engine.pak", "engine data of " + version + std::string(4096, 'd')},
            {"data/shaders/lit.spv", std::string(1000, 's')},
        };
        return tree;
    }

    File& file(const std::string& path)
    {
        for (File& entry : files) {
            if (entry.path == path) {
                return entry;
            }
        }
        ADD_FAILURE() << "no file " << path;
        return files.front();
    }
    const File& file(const std::string& path) const { return const_cast<EditorTree&>(*this).file(path); }

    // The tree as a zip, every entry under `prefix` ("" or "folder/").
    QByteArray zip(const test::TempDir& scratch, const std::string& prefix = {},
                   std::uint8_t host = test::kUnixHost) const
    {
        std::vector<test::RawZipEntry> entries;
        for (const File& entry : files) {
            test::RawZipEntry zipped =
                test::fileEntry(prefix + entry.path, entry.content, static_cast<std::uint32_t>(entry.mode));
            zipped.host = host;
            entries.push_back(std::move(zipped));
        }
        for (const Link& link : links) {
            entries.push_back(test::linkEntry(prefix + link.path, link.target));
        }
        const std::filesystem::path file = scratch / "package.zip";
        test::writeZip(file, entries);
        return QByteArray::fromStdString(test::readFileBytes(file));
    }

    std::vector<FileEntry> fileList() const
    {
        std::vector<FileEntry> list;
        for (const File& entry : files) {
            const QByteArray content = QByteArray::fromStdString(entry.content);
            list.push_back({QString::fromStdString(entry.path),
                            static_cast<std::uint64_t>(content.size()),
                            sha256Hex(content),
                            entry.mode,
                            {}});
        }
        for (const Link& link : links) {
            list.push_back({QString::fromStdString(link.path), 0, {}, kFileMode, QString::fromStdString(link.target)});
        }
        return list;
    }

    // The files written into `folder`, links as copies of their targets.
    void write(const std::filesystem::path& folder) const
    {
        for (const File& entry : files) {
            test::writeExecutable(folder / entry.path, entry.content);
            std::filesystem::permissions(folder / entry.path, static_cast<std::filesystem::perms>(entry.mode));
        }
    }
};

// A job that the installer must refuse at once, with its text.
struct Refusal {
    const char* name;
    QString version;
    PackageInfo package;
    QString error;
};

class InstallTest : public ::testing::Test {
protected:
    InstallTest()
    {
        QObject::connect(&installer, &EditorInstaller::progress,
                         [this](qlonglong received, qlonglong total) { progress.emplace_back(received, total); });
        QObject::connect(&installer, &EditorInstaller::installFailed,
                         [this](const QString& error) { failures.append(error); });
        QObject::connect(&installer, &EditorInstaller::installCompleted,
                         [this](const InstalledEditor& editor) { completed = editor; });
        QObject::connect(&installer, &EditorInstaller::platformSupportInstalled,
                         [this](const QString& version, const QString& platform) {
                             supportInstalled.append(version + u' ' + platform);
                         });
    }

    QString rootPath() const { return QString::fromStdString(root.path().string()); }

    static ReleaseInfo release(const QString& version)
    {
        ReleaseInfo info;
        info.version = version;
        return info;
    }

    // Serves the zip at /<name> and describes it as the feed would.
    PackageInfo publishPackage(const QString& name, const QByteArray& zip, const QString& platform = currentPlatform())
    {
        const QString target = u'/' + name;
        server.serve(target, zip);
        PackageInfo package;
        package.platform = platform;
        package.url = server.url(target);
        package.size = static_cast<std::uint64_t>(zip.size());
        package.sha256 = sha256Hex(zip);
        return package;
    }

    // Runs the event loop until the job ends (or the limit passes), then a little
    // longer so that a second report would be seen too.
    void waitForEnd()
    {
        runUntil([this] { return !installer.busy() && (completed || !failures.empty() || !supportInstalled.empty()); });
        runUntil([] { return false; }, std::chrono::milliseconds(50));
    }

    int reports() const { return static_cast<int>(failures.size() + supportInstalled.size()) + (completed ? 1 : 0); }

    // The names in the root, sorted.
    QStringList rootEntries() const
    {
        QStringList names;
        for (const auto& entry : std::filesystem::directory_iterator(root.path())) {
            names.append(QString::fromStdString(entry.path().filename().string()));
        }
        names.sort();
        return names;
    }

    // The root holds nothing but an empty ".downloads", as after a failed job.
    void expectOnlyEmptyDownloads() const
    {
        EXPECT_EQ(rootEntries(), QStringList{".downloads"});
        EXPECT_TRUE(std::filesystem::is_empty(root / ".downloads"));
    }

    QCoreApplication& application = testApplication();
    test::TempDir root;
    test::TempDir scratch;
    test::TestHttpServer server;
    EditorInstaller installer{rootPath()};
    std::vector<std::pair<qlonglong, qlonglong>> progress;
    QStringList failures;
    std::optional<InstalledEditor> completed;
    QStringList supportInstalled;
};

// What the program prints on standard output; empty when it cannot run.
inline QString runProgram(const QString& program)
{
    QProcess process;
    process.start(program, {});
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace orvane::launcher
