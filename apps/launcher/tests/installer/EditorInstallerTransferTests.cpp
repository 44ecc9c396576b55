// Job transfers as an installation step drives them: streaming to the job's file,
// the announced-size limit, cancel, the transfer timeout and the end of a failed job.

#include <orvane/launcher/EditorInstaller.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include <orvane/test/QStringPrinter.h>
#include "TestApplication.h"
#include "installer/EditorInstallerProbe.h"
#include "installer/EventLoopWait.h"
#include <orvane/test/TestHttpServer.h>

namespace orvane::launcher {
namespace {

using namespace std::chrono_literals;

// Runs single downloads through the installer's transfer code without a full installation around
// them. The probe marks the installer busy, opens the target file and starts the stream; the
// constructor's connections collect progress and failures while runUntil turns the event loop. A
// transfer ends in one of two ways: the installer fails the job itself, as for an oversized or
// cancelled download, or it hands the reply to the test's finish callback, even after a network
// error. The tests therefore check both that the right path was taken and that the other stayed
// silent.
class EditorInstallerTransfer : public ::testing::Test {
protected:
    EditorInstallerTransfer()
    {
        // The probe opens the target file directly and does not create its folder, so the folder
        // has to exist before a download starts.
        std::filesystem::create_directories(root / ".downloads");
        QObject::connect(&installer, &EditorInstaller::progress,
                         [this](qlonglong received, qlonglong total) { progress.emplace_back(received, total); });
        QObject::connect(&installer, &EditorInstaller::installFailed,
                         [this](const QString& error) { failures.append(error); });
    }

    QString download() const { return QString::fromStdString((root / ".downloads" / "package.zip.part").string()); }

    QCoreApplication& application = testApplication();
    // Declared before the installer, whose initialiser reads its path, and so destroyed after it.
    test::TempDir root;
    test::TestHttpServer server;
    EditorInstaller installer{QString::fromStdString(root.path().string())};
    EditorInstallerProbe probe{installer};
    std::vector<std::pair<qlonglong, qlonglong>> progress;
    QStringList failures;
};

TEST_F(EditorInstallerTransfer, StreamsADownloadToItsFileWithProgress)
{
    const QByteArray body = patterned(3 << 20);
    server.serve(QStringLiteral("/package.zip"), body);

    bool finished = false;
    probe.startDownload(server.url(QStringLiteral("/package.zip")), body.size(), download(),
                        [&](QNetworkReply&) { finished = true; });
    // Waiting for a failure as well ends the test at once when the job fails, not after runUntil's
    // 20 s limit.
    runUntil([&] { return finished || !failures.empty(); });

    ASSERT_TRUE(finished) << failures.join(u'\n').toStdString();
    // The file is complete at this point because the probe writes the bytes still buffered in the
    // reply before it calls finished.
    EXPECT_EQ(test::readFileBytes(download().toStdString()), body.toStdString());
    EXPECT_EQ(probe.state().hash->hexDigest(), QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    ASSERT_FALSE(progress.empty());
    qlonglong previous = 0;
    for (const auto& [received, total] : progress) {
        // Strictly greater, starting from 0: a report without new bytes, or a repeated one, fails
        // here.
        EXPECT_GT(received, previous);
        EXPECT_EQ(total, body.size());
        previous = received;
    }
    // The last report may fall short of the full size, because the probe's finish handler writes
    // the remaining bytes without reporting progress.
    EXPECT_LE(previous, body.size());
}

TEST_F(EditorInstallerTransfer, StopsADownloadThatRunsPastItsAnnouncedSize)
{
    // The server sends 2097152 bytes where the job expects 1048576, so the limit is crossed in the
    // middle of the stream.
    const QByteArray body = patterned(2 << 20);
    server.serve(QStringLiteral("/package.zip"), body);
    const std::uint64_t announced = 1 << 20;
    // Stands in for a half-unpacked installation. It is not empty, so the failed job has to remove
    // the whole tree along with the download.
    std::filesystem::create_directories(root / "staging" / "bin");
    probe.state().stagingDir = QString::fromStdString((root / "staging").string());

    test::LogCapture log;
    bool finished = false;
    probe.startDownload(server.url(QStringLiteral("/package.zip")), announced, download(),
                        [&](QNetworkReply&) { finished = true; });
    runUntil([&] { return !failures.empty(); });
    runUntil([] { return false; }, 100ms); // nothing may follow

    EXPECT_EQ(failures, QStringList{"The download is larger than announced."});
    EXPECT_FALSE(finished);
    EXPECT_FALSE(installer.busy());
    for (const auto& entry : progress) {
        EXPECT_LE(entry.first, static_cast<qlonglong>(announced)); // nothing past the size was written
    }
    EXPECT_FALSE(std::filesystem::exists(download().toStdString()));
    EXPECT_FALSE(std::filesystem::exists(root / "staging"));
    EXPECT_EQ(log.texts(LogLevel::Warn, "Launcher"),
              std::vector<std::string>{"install failed: The download is larger than announced."});
}

TEST_F(EditorInstallerTransfer, CancelEndsTheJobAsCancelledAndCancelWhileIdleDoesNothing)
{
    installer.cancel();
    EXPECT_TRUE(failures.empty());

    // Only 4096 of 1048576 bytes are sent, so the download cannot finish before the cancel.
    server.stall(QStringLiteral("/package.zip"), patterned(1 << 20), 4096);
    bool finished = false;
    probe.startDownload(server.url(QStringLiteral("/package.zip")), 1 << 20, download(),
                        [&](QNetworkReply&) { finished = true; });
    // Progress shows that the transfer is under way, so the cancel meets a running job and a file
    // in use.
    runUntil([&] { return !progress.empty(); });
    ASSERT_FALSE(progress.empty());

    installer.cancel();
    runUntil([&] { return !failures.empty(); });
    EXPECT_EQ(failures, QStringList{"Installation cancelled."});
    // After a cancel takeReply hands nothing over, so the probe's handler returns before it
    // reaches the callback.
    EXPECT_FALSE(finished);
    EXPECT_FALSE(installer.busy());
    EXPECT_FALSE(std::filesystem::exists(download().toStdString()));
}

TEST_F(EditorInstallerTransfer, ATimedOutDownloadIsAFailedTransferNotACancel)
{
    // The default of 30 s is longer than runUntil waits.
    probe.setTransferTimeout(300ms);
    server.stall(QStringLiteral("/package.zip"), patterned(4096), 100);
    QString error;
    probe.startDownload(server.url(QStringLiteral("/package.zip")), 4096, download(),
                        [&](QNetworkReply& reply) { error = probe.state().errorText(reply); });
    runUntil([&] { return !error.isEmpty() || !failures.empty(); });

    EXPECT_EQ(error, QStringLiteral("no data arrived for 0.3 s"));
    // A network error goes to the finish callback and is not reported as a failed installation;
    // only the callback has run, and it leaves the job open.
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(installer.busy()); // the job's own handler decides what follows
}

TEST_F(EditorInstallerTransfer, DestroyingTheInstallerRemovesItsDownloadUnreported)
{
    server.stall(QStringLiteral("/package.zip"), patterned(8192), 1024);
    int reports = 0;
    {
        // Uses the fixture's root, so download() names its file too, while the fixture's own
        // installer stays idle.
        EditorInstaller doomed(QString::fromStdString(root.path().string()));
        bool started = false;
        QObject::connect(&doomed, &EditorInstaller::progress, [&] { started = true; });
        QObject::connect(&doomed, &EditorInstaller::installFailed, [&] { ++reports; });
        EditorInstallerProbe(doomed).startDownload(server.url(QStringLiteral("/package.zip")), 8192, download(),
                                                   [&](QNetworkReply&) { ++reports; });
        runUntil([&] { return started; });
        ASSERT_TRUE(started);
        // Shows that the file was there before the installer went; otherwise its absence at the
        // end would prove nothing.
        ASSERT_TRUE(std::filesystem::exists(download().toStdString()));
    }
    // Lets late events run, since reports counts both a failure signal and a call of the finish
    // callback.
    runUntil([] { return false; }, 100ms);
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(std::filesystem::exists(download().toStdString()));
}

} // namespace
} // namespace orvane::launcher
