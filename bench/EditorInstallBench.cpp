// Times editor installations over loopback HTTP, served by the launcher tests' HTTP
// server from memory, in the same process:
//   - the launcher's SHA-256 over a file of 64 and 256 MiB, read in the 1 MiB chunks
//     the file lists use, against `openssl dgst -sha256` on the same file: OpenSSL's
//     own SHA-256 (the code the launcher calls too, with the processor's SHA
//     instructions where it has them) reading the file its way; its process start,
//     about a millisecond, is in its time;
//   - a full installation of a 200 MiB package (50 stored files of 4 MiB) against
//     the peer, a bare QNetworkAccessManager download of the same address from the
//     same server to a file beside the install root (no hashing, no checks, no
//     unpacking): the installer's cost over the transfer. The peer reads through the
//     same 4 MiB read buffer the installer sets, a bare download done as well as the
//     installer does it; with Qt's default unlimited buffer it is almost three times
//     slower here and would flatter the installer;
//   - a delta update to a release of 2,000 files of 16 KiB, of which 1 % changed
//     since the installed version, against the full installation of the same
//     release from its package.
// Everything is written in memory (/dev/shm) where the system offers it, each run
// into a fresh root, and the two sides of a comparison take turns going first.
// Prints wall time, MB/s, files copied and downloaded, where a full installation's
// time goes (transfer, hash, extraction, copy: medians over the runs; the package is
// hashed during its transfer and the unpacked files during the unpacking, so "hash"
// is only what the installation still waits for after them, and the four add up to
// about its wall time) and the ratio ours / peer per comparison; the last lines are min
// and median of the per-run ratios, one comparison per line. The full installation,
// whose peer varies most from run to run, takes more turns than the others.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

#include <orvane/core/Logger.h>
#include <orvane/launcher/EditorInstaller.h>
#include <orvane/launcher/FileList.h>
#include <orvane/launcher/Platforms.h>
#include <orvane/launcher/Sha256.h>
#include <orvane/test/TestHttpServer.h>
#include <orvane/test/RawZipWriter.h>

#include "RatioSummary.h"

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;
using orvane::launcher::EditorInstaller;
using orvane::launcher::FileEntry;
using orvane::launcher::PackageInfo;
using orvane::launcher::ReleaseInfo;
using orvane::test::TestHttpServer;

constexpr int kRuns = 5;
constexpr int kFullInstallRuns = 11;
constexpr int kLargeFiles = 50;
constexpr std::size_t kLargeFileBytes = 4u << 20;
constexpr int kDeltaFiles = 2000;
constexpr std::size_t kDeltaFileBytes = 16u << 10;
constexpr int kChangedEvery = 100; // 1 %

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QByteArray sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::string randomBytes(std::size_t size, std::mt19937& random)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    return bytes;
}

struct File {
    std::string path;
    std::string content;
    int mode = orvane::launcher::kFileMode;
};

std::vector<File> withEditor(std::vector<File> files, const std::string& version)
{
    files.push_back({"bin/orvane-editor", "#!/bin/sh\necho 'Orvane Engine " + version + " (Release)'\n",
                     orvane::launcher::kExecutableMode});
    return files;
}

QByteArray zipOf(const std::vector<File>& files, const stdfs::path& scratch)
{
    std::vector<orvane::test::RawZipEntry> entries;
    for (const File& file : files) {
        orvane::test::RawZipEntry entry =
            orvane::test::fileEntry(file.path, file.content, static_cast<std::uint32_t>(file.mode));
        entry.method = orvane::test::kStored; // packages of already compressed assets
        entries.push_back(std::move(entry));
    }
    const stdfs::path zip = scratch / "package.zip";
    orvane::test::writeZip(zip, entries);
    QFile read(QString::fromStdString(zip.string()));
    read.open(QIODevice::ReadOnly);
    QByteArray bytes = read.readAll();
    stdfs::remove(zip);
    return bytes;
}

// Publishes the release's package (and, for a delta, its file list and blobs).
PackageInfo publish(TestHttpServer& server, const QString& version, const std::vector<File>& files,
                    const stdfs::path& scratch, bool withFileList)
{
    const QByteArray zip = zipOf(files, scratch);
    const QString target = QStringLiteral("/%1.zip").arg(version);
    PackageInfo package;
    package.platform = orvane::launcher::currentPlatform();
    package.url = server.url(target);
    package.size = static_cast<std::uint64_t>(zip.size());
    package.sha256 = sha256Hex(zip);
    server.serve(target, zip);
    if (withFileList) {
        std::vector<FileEntry> list;
        for (const File& file : files) {
            const QByteArray content = QByteArray::fromStdString(file.content);
            const QByteArray hash = sha256Hex(content);
            list.push_back(
                {QString::fromStdString(file.path), static_cast<std::uint64_t>(content.size()), hash, file.mode, {}});
            server.serve(QStringLiteral("/blobs/") + QString::fromLatin1(hash), content);
        }
        const QByteArray listBytes = orvane::launcher::fileListJson(list);
        const QString listTarget = QStringLiteral("/files/%1.json").arg(version);
        server.serve(listTarget, listBytes);
        package.filesUrl = server.url(listTarget);
        package.filesSize = static_cast<std::uint64_t>(listBytes.size());
        package.filesSha256 = sha256Hex(listBytes);
        package.blobsUrl = server.url(QStringLiteral("/blobs/"));
    }
    return package;
}

// Installs and waits; aborts the program when the installation fails.
void install(EditorInstaller& installer, const QString& version, const PackageInfo& package)
{
    QEventLoop loop;
    QString failure;
    const auto done = QObject::connect(&installer, &EditorInstaller::installCompleted, &loop, &QEventLoop::quit);
    const auto failed = QObject::connect(&installer, &EditorInstaller::installFailed, &loop, [&](const QString& error) {
        failure = error;
        loop.quit();
    });
    ReleaseInfo release;
    release.version = version;
    installer.install(release, package);
    if (installer.busy()) {
        loop.exec();
    }
    QObject::disconnect(done);
    QObject::disconnect(failed);
    if (!failure.isEmpty() || installer.busy()) {
        std::fprintf(stderr, "installing %s failed: %s\n", qPrintable(version), qPrintable(failure));
        std::abort();
    }
}

// The installer's read buffer for a download (EditorInstallerTransfer.cpp).
constexpr qint64 kInstallerReadBuffer = qint64{4} << 20;

// The peer of a full installation: the package's bytes written to a file as they
// arrive, nothing else.
void download(QNetworkAccessManager& network, const QUrl& url, const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QEventLoop loop;
    QNetworkReply* reply = network.get(QNetworkRequest(url));
    reply->setReadBufferSize(kInstallerReadBuffer);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] { file.write(reply->readAll()); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    file.write(reply->readAll());
    if (reply->error() != QNetworkReply::NoError) {
        std::abort();
    }
    reply->deleteLater();
}

struct Timings {
    std::vector<double> ours;
    std::vector<double> peer;
    std::vector<double> ratios;
};

// Runs both sides `runs` times, taking turns going first; `reset` runs untimed
// before each side.
Timings compare(const std::function<void()>& ours, const std::function<void()>& peer,
                const std::function<void()>& reset, int runs = kRuns)
{
    Timings timings;
    const auto time = [&](const std::function<void()>& side, std::vector<double>& into) {
        reset();
        const Clock::time_point start = Clock::now();
        side();
        into.push_back(seconds(start));
    };
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            time(ours, timings.ours);
            time(peer, timings.peer);
        } else {
            time(peer, timings.peer);
            time(ours, timings.ours);
        }
        timings.ratios.push_back(timings.ours.back() / timings.peer.back());
    }
    reset();
    return timings;
}

void printLine(const char* label, double megabytes, const Timings& timings, const char* ourName, const char* peerName)
{
    const double our = orvane::bench::medianOf(timings.ours);
    const double their = orvane::bench::medianOf(timings.peer);
    std::printf("%s (%.1f MB): %s median %.3f s %.1f MB/s | %s median %.3f s %.1f MB/s | ratio min %.2f median %.2f\n",
                label, megabytes, ourName, our, megabytes / our, peerName, their, megabytes / their,
                orvane::bench::minOf(timings.ratios), orvane::bench::medianOf(timings.ratios));
    std::fflush(stdout);
}

// Our side of the hashing comparison: the file read in 1 MiB chunks into the
// launcher's SHA-256, as the file lists hash installed files.
QByteArray hashWithLauncher(const stdfs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(1u << 20);
    orvane::launcher::Sha256 hash;
    for (ssize_t count = 0; (count = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        hash.add(QByteArrayView(buffer.data(), count));
    }
    ::close(fd);
    return hash.hexDigest();
}

QByteArray hashWithOpenSsl(const stdfs::path& path)
{
    QProcess process;
    // -r: the digest first, as "<hex> *<file>".
    process.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-r"),
                                              QString::fromStdString(path.string())});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "openssl dgst failed\n");
        std::abort();
    }
    return process.readAllStandardOutput().left(64);
}

int blobRequests(const TestHttpServer& server)
{
    return static_cast<int>(server.requestedTargets().filter(QStringLiteral("/blobs/")).size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    orvane::Logger::instance().setMinLevel(orvane::LogLevel::Warn);
    std::error_code error;
    const stdfs::path base =
        stdfs::is_directory("/dev/shm", error) ? stdfs::path("/dev/shm") : stdfs::temp_directory_path();
    const stdfs::path work = base / ("orvane-bench-install-" + std::to_string(getpid()));
    const stdfs::path root = work / "Editors";
    stdfs::create_directories(work);
    std::printf("install roots in %s\n", work.c_str());
    std::mt19937 random(65);
    TestHttpServer server;
    EditorInstaller installer(QString::fromStdString(root.string()));
    std::vector<orvane::bench::RatioLine> summary;

    // The launcher's hashing against openssl dgst on the same file.
    for (const std::size_t mebibytes : {std::size_t{64}, std::size_t{256}}) {
        const stdfs::path file = work / "hashed.bin";
        {
            const std::string bytes = randomBytes(mebibytes << 20, random);
            QFile out(QString::fromStdString(file.string()));
            out.open(QIODevice::WriteOnly);
            out.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
        if (hashWithLauncher(file) != hashWithOpenSsl(file)) {
            std::fprintf(stderr, "the launcher's SHA-256 differs from openssl dgst's\n");
            return 1;
        }
        const Timings timings = compare([&] { hashWithLauncher(file); }, [&] { hashWithOpenSsl(file); }, [] {});
        const std::string label = "SHA-256 of " + std::to_string(mebibytes) + " MiB";
        printLine(label.c_str(), static_cast<double>(mebibytes << 20) / 1e6, timings, "launcher", "openssl dgst");
        summary.push_back({"hash " + std::to_string(mebibytes) + " MiB / openssl dgst -sha256", timings.ratios});
        stdfs::remove(file);
    }

    // A full installation against a bare download of the same package.
    {
        std::vector<File> files;
        for (int i = 0; i < kLargeFiles; ++i) {
            files.push_back({"paks/data" + std::to_string(i) + ".pak", randomBytes(kLargeFileBytes, random)});
        }
        const PackageInfo package =
            publish(server, QStringLiteral("2.0.0"), withEditor(std::move(files), "2.0.0"), work, false);
        QNetworkAccessManager network;
        const QString peerFile = QString::fromStdString((work / "download.zip").string());
        std::vector<double> transfer;
        std::vector<double> hash;
        std::vector<double> extraction;
        std::vector<double> copy;
        const Timings timings = compare(
            [&] {
                install(installer, QStringLiteral("2.0.0"), package);
                const EditorInstaller::Timings split = installer.lastInstallTimings();
                transfer.push_back(split.transfer);
                hash.push_back(split.hash);
                extraction.push_back(split.extraction);
                copy.push_back(split.copy);
            },
            [&] { download(network, package.url, peerFile); },
            [&] {
                stdfs::remove_all(root);
                stdfs::remove(peerFile.toStdString());
            },
            kFullInstallRuns);
        printLine("full install of a 200 MiB package", static_cast<double>(package.size) / 1e6, timings, "install",
                  "bare download");
        using orvane::bench::medianOf;
        std::printf(
            "full install split (medians): transfer %.3f s (package hashed beside it), hash %.3f s (waited "
            "for after the transfer and the unpacking), extraction %.3f s (files hashed beside it), copy %.3f s\n",
            medianOf(transfer), medianOf(hash), medianOf(extraction), medianOf(copy));
        summary.push_back({"full install / bare download", timings.ratios});
    }

    // A delta update with 1 % of 2,000 files changed against the full installation
    // of the same release.
    {
        std::vector<File> older;
        for (int i = 0; i < kDeltaFiles; ++i) {
            older.push_back({"content/f" + std::to_string(i % 40) + "/asset" + std::to_string(i),
                             randomBytes(kDeltaFileBytes, random)});
        }
        std::vector<File> newer = older;
        for (int i = 0; i < kDeltaFiles; i += kChangedEvery) {
            newer[static_cast<std::size_t>(i)].content = randomBytes(kDeltaFileBytes, random);
        }
        const PackageInfo olderPackage =
            publish(server, QStringLiteral("1.0.0"), withEditor(std::move(older), "1.0.0"), work, false);
        const std::vector<File> newerFiles = withEditor(std::move(newer), "1.1.0");
        const PackageInfo delta = publish(server, QStringLiteral("1.1.0"), newerFiles, work, true);
        PackageInfo full = delta;
        full.filesUrl = QUrl();

        int downloaded = 0;
        const Timings timings = compare(
            [&] {
                const int before = blobRequests(server);
                install(installer, QStringLiteral("1.1.0"), delta);
                downloaded = blobRequests(server) - before;
                if (!installer.lastInstallWasDelta()) {
                    std::abort();
                }
            },
            [&] { install(installer, QStringLiteral("1.1.0"), full); },
            [&] {
                stdfs::remove_all(root / "1.1.0");
                if (!installer.find(QStringLiteral("1.0.0"))) {
                    stdfs::remove_all(root);
                    install(installer, QStringLiteral("1.0.0"), olderPackage);
                }
            });
        const int files = static_cast<int>(newerFiles.size());
        std::printf("delta update: %d files, %d copied, %d downloaded\n", files, files - downloaded, downloaded);
        printLine("delta update with 1 % changed", static_cast<double>(delta.size) / 1e6, timings, "delta",
                  "full install");
        summary.push_back({"delta update / full install", timings.ratios});
    }
    stdfs::remove_all(work);

    orvane::bench::printRatioSummary(stdout, "ours / peer, per-run ratios:", summary);
    return 0;
}
