#pragma once

// The state behind EditorInstaller: the root, the release key, the network manager
// and the running job. Only the installer's own thread touches it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QString>

#include <orvane/launcher/EditorInstaller.h>
#include <orvane/launcher/FileEntry.h>
#include <orvane/launcher/ReleaseManifest.h>

#include "installer/DownloadHash.h"

namespace orvane::launcher {

struct EditorInstaller::Impl {
    explicit Impl(QString root);

    QString installRoot;
    QByteArray publicKey;
    QNetworkAccessManager network;

    // The running job's transfer (package, file list or one delta file); feed
    // transfers are never held here.
    QPointer<QNetworkReply> reply;
    ReleaseInfo release;
    PackageInfo package;
    std::unique_ptr<QFile> file;              // what the job transfer writes
    std::unique_ptr<DownloadHash> hash;       // of what it wrote, made beside the transfer
    qint64 received = 0;                      // bytes of the running job; a delta counts all its files
    bool busy = false;
    bool cancelled = false;
    QString stagingDir;
    QString supportTarget; // the editor folder receiving build support; empty for an editor
    bool deltaMode = false;
    bool lastInstallWasDelta = false;
    std::vector<FileEntry> newFiles;     // the file list of the release a delta update installs
    QByteArray fileListBytes;            // that list as it arrives, at most its announced size + 1
    std::vector<std::uint64_t> missing;  // indices into newFiles still to download, in list order
    std::size_t blobIndex = 0;           // position in missing of the file downloading now
    qint64 deltaTotal = 0;               // summed sizes of the missing files
    qint64 blobStart = 0;                // received when the current file's download began

    using Clock = std::chrono::steady_clock;
    EditorInstaller::Timings timings;    // of the running job; the last completed one's once it is done
    EditorInstaller::Timings lastTimings;
    Clock::time_point phaseStart;        // of the running transfer or worker step
    void startPhase() { phaseStart = Clock::now(); }
    double phaseSeconds() const { return std::chrono::duration<double>(Clock::now() - phaseStart).count(); }
    // The job download's digest; waiting for its hashing to catch up counts as hashing.
    QByteArray downloadDigest()
    {
        const Clock::time_point start = Clock::now();
        QByteArray digest = hash->hexDigest();
        timings.hash += std::chrono::duration<double>(Clock::now() - start).count();
        return digest;
    }

    // A transfer with no data for this long is aborted.
    std::chrono::milliseconds transferTimeout{30000};
    // Whether a feed may go unsigned when there is no key (ORVANE_ALLOW_UNSIGNED_FEEDS).
    bool acceptUnsignedFeeds;

    // The text of a failed reply. Our own aborts are never reported through a reply,
    // so a cancelled operation that nobody asked for is the transfer timeout.
    QString errorText(const QNetworkReply& failed) const;
};

} // namespace orvane::launcher
