#pragma once

// Fetches the signed release feed and keeps the editors of one install root. The
// root holds one folder per installed version (<version>/ with its install record
// "orvane-install.json"), ".downloads/" for package downloads in progress and
// ".staging-<version>[-<platform>]" while a version is being put together.
//
// Everything runs on the thread that owns the installer (the main thread); results
// arrive as signals. Feed fetches may run side by side and beside a job; one
// installation job runs at a time. Every transfer sends the hub's User-Agent,
// follows redirects except from https to http, and is aborted after 30 s without
// data. A feed is accepted only when it is signed with the key given to
// setPublicKey; without a key every feed is refused, unless the build was made with
// ORVANE_ALLOW_UNSIGNED_FEEDS. Feed and signature bodies are read up to their size
// limits as they arrive and never buffered beyond them.
//
// An install record that is not a small JSON object naming a valid version and a
// relative executable that exists inside its version folder hides its folder:
// installed() and find() never fail and never throw, whatever the records hold.
//
// An installation either downloads the release's package, checks its size and
// SHA-256 and unpacks it on a worker thread, or, when the package has a file list
// and some version is installed already, updates by delta: files whose content an
// installed version holds (checked by hash while copying, on a worker thread) are
// copied, the rest downloaded one by one by their hash and checked. A delta that
// cannot go on falls back to the package. Either way the version is put together
// in its staging folder, its editor made executable, its records written, and then
// moved into place with one rename; a failed or cancelled job leaves nothing but
// ".downloads/". Build support for another platform is that platform's package of
// the same release, unpacked into "<version>/platforms/<platform>/".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <orvane/core/Error.h>
#include <orvane/launcher/Export.h>
#include <orvane/launcher/Fwd.h>
#include <orvane/launcher/InstalledEditor.h>
#include <orvane/launcher/ReleaseManifest.h>

class QNetworkReply;

namespace orvane::launcher {

class ORVANE_LAUNCHER_API EditorInstaller : public QObject {
    Q_OBJECT

public:
    explicit EditorInstaller(QString installRoot, QObject* parent = nullptr);
    // Aborts a running job transfer without reporting it and removes its download.
    ~EditorInstaller() override;

    const QString& installRoot() const;

    // The 32-byte Ed25519 key that feeds must be signed with (releasePublicKey()).
    void setPublicKey(QByteArray key);

    bool busy() const;
    bool lastInstallWasDelta() const;

    // Where the last completed installation's time went, in seconds of wall time.
    // Downloads are hashed on the job system beside their transfer and unpacked
    // files beside the unpacking; `hash` counts only what the installation still
    // waits for after those steps, so the four add up to the whole.
    struct Timings {
        double transfer = 0.0;   // receiving and writing the downloads
        double hash = 0.0;       // waiting for the downloads' and unpacked files' hashes, hashing the file list
        double extraction = 0.0; // unpacking the package
        double copy = 0.0;       // copying unchanged files, recording the version, moving it into place
    };
    Timings lastInstallTimings() const;

    // Asks the running job to stop; it ends with installFailed("Installation
    // cancelled.") at its next transfer. Nothing while idle.
    void cancel();

    // "Editors" in the per-user application-local data folder.
    static QString defaultInstallRoot();

    // The root's installed editors with a readable record whose version names its
    // folder, newest first. Folders whose names begin with "." are never editors.
    std::vector<InstalledEditor> installed() const;

    // The installed editor of exactly this version; nothing, without touching the
    // disk, for text that is no valid version.
    std::optional<InstalledEditor> find(const QString& version) const;

    // Downloads the feed and its signature (the feed's address with ".sig" appended
    // to its path) and reports manifestReady or manifestFailed once. Only https,
    // http and file addresses are fetched.
    void fetchManifest(const QUrl& feedUrl);

    // Installs the release's package for this machine into <root>/<version>. Refused
    // (installFailed at once) while busy, for an invalid version or platform name,
    // or a version that is installed already.
    void install(const ReleaseInfo& release, const PackageInfo& package);

    // Installs another platform's package of the editor's own release as its build
    // support; reported as platformSupportInstalled or installFailed.
    void installPlatformSupport(const InstalledEditor& editor, const ReleaseInfo& release, const PackageInfo& package);

    // The platforms whose build support (with its editor executable) the editor
    // holds, sorted by name.
    static QList<QString> platformSupport(const InstalledEditor& editor);

    // Remove at once, on the calling thread; both leave a running job alone.
    Result<void> removePlatformSupport(const InstalledEditor& editor, const QString& platform);
    Result<void> uninstall(const QString& version);

signals:
    void manifestReady(const orvane::launcher::ReleaseManifest& manifest);
    void manifestFailed(const QString& error);
    void progress(qlonglong received, qlonglong total);
    void installCompleted(const orvane::launcher::InstalledEditor& editor);
    void platformSupportInstalled(const QString& version, const QString& platform);
    void installFailed(const QString& error);

private:
    friend class EditorInstallerProbe; // the tests' view of the transfer machinery

    struct Impl;

    // A GET of the url in the installer's one request form; the caller owns the reply.
    QNetworkReply* get(const QUrl& url);
    // Takes the finished job reply out of the installer (scheduled for deletion).
    // False when there was none, or when the job was cancelled (then reported).
    bool takeReply(QNetworkReply*& reply);
    // Drops the job reply without reporting it.
    void abortReply();
    // Streams url into the job's open file and hash, at most expectedSize bytes;
    // calls onFinished when the transfer ends (unless it was stopped).
    void streamTo(const QUrl& url, std::uint64_t expectedSize, std::function<void()> onFinished);
    // Counts, hashes and writes one chunk of the transfer that began at received ==
    // base; false when it ended the job (past expectedSize, or a failed write).
    bool writeChunk(const QByteArray& chunk, qint64 base, std::uint64_t expectedSize);
    qint64 progressTotal() const;
    void finishManifest(const QByteArray& bytes, const QUrl& url, const std::optional<QByteArray>& signature);
    // Ends the running job: removes its download and staging folder, reports message.
    void failInstall(const QString& message);

    // Job steps. Both kinds of job start the same way; a full installation and build
    // support download and unpack the package, a delta update fetches the release's
    // file list, copies what installed versions hold and downloads the rest.
    bool startJob(const ReleaseInfo& release, const PackageInfo& package, const QString& stagingName);
    void startZip();
    void finishDownload();
    void finishExtraction(const QString& error, const QString& packageRoot, const std::vector<FileEntry>& files);
    void startDelta();
    void finishFileList();
    // takeReply for a delta transfer, which falls back to the package when it failed.
    bool takeDeltaReply(QNetworkReply*& reply);
    void finishCopy(const QString& error, std::vector<std::uint64_t> missing);
    void downloadNextBlob();
    void finishBlob();
    void finishDelta();
    void fallBackToZip(const QString& reason);
    void finalize(const QString& packageRoot, const std::vector<FileEntry>& files);
    void finalizePlatformSupport(const QString& packageRoot);

    std::unique_ptr<Impl> impl_;
};

} // namespace orvane::launcher
