// Installing an editor version: the start shared with build support, the full way
// (download, check, unpack on a worker thread) and the finalisation that records
// the version and moves it into place.

#include <orvane/launcher/EditorInstaller.h>

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/JobSystem.h>
#include <orvane/core/Log.h>
#include <orvane/launcher/EditorExecutable.h>
#include <orvane/launcher/FileList.h>
#include <orvane/launcher/Version.h>

#include "installer/EditorInstallerImpl.h"
#include "installer/ExtractionWorker.h"
#include "installer/WorkerThread.h"

namespace orvane::launcher {
namespace {

// A platform name becomes part of file names under the root: letters, digits, "-"
// and "_" only.
bool isPlainPlatformName(const QString& platform)
{
    return !platform.isEmpty() && std::ranges::all_of(platform, [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u'_';
    });
}

std::filesystem::path fsPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

void EditorInstaller::install(const ReleaseInfo& release, const PackageInfo& package)
{
    if (impl_->busy) {
        emit installFailed(tr("Another installation is in progress."));
        return;
    }
    if (!isValidVersion(release.version)) {
        emit installFailed(tr("Invalid version '%1'.").arg(release.version));
        return;
    }
    if (!isPlainPlatformName(package.platform)) {
        emit installFailed(tr("Invalid platform '%1'.").arg(package.platform));
        return;
    }
    if (find(release.version)) {
        emit installFailed(tr("Orvane %1 is already installed.").arg(release.version));
        return;
    }
    if (!startJob(release, package, QStringLiteral(".staging-%1").arg(release.version))) {
        return;
    }
    // Any installed version may give its files, older or newer.
    if (package.supportsDelta() && !installed().empty()) {
        startDelta();
    } else {
        startZip();
    }
}

bool EditorInstaller::startJob(const ReleaseInfo& release, const PackageInfo& package, const QString& stagingName)
{
    const QDir root(impl_->installRoot);
    const QString downloads = root.filePath(QStringLiteral(".downloads"));
    if (!QDir().mkpath(downloads)) {
        emit installFailed(tr("Cannot create %1.").arg(downloads));
        return false;
    }
    impl_->release = release;
    impl_->package = package;
    impl_->busy = true;
    impl_->cancelled = false;
    impl_->deltaMode = false;
    impl_->stagingDir = root.filePath(stagingName);
    impl_->timings = {};
    QDir(impl_->stagingDir).removeRecursively();
    return true;
}

void EditorInstaller::startZip()
{
    const QString path = QDir(impl_->installRoot)
                             .filePath(QStringLiteral(".downloads/orvane-editor-%1-%2.zip.part")
                                           .arg(impl_->release.version, impl_->package.platform));
    impl_->file = std::make_unique<QFile>(path);
    // Read back by the hash beside the transfer.
    if (!impl_->file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
        failInstall(tr("Cannot write the download: %1").arg(impl_->file->errorString()));
        return;
    }
    impl_->hash = std::make_unique<DownloadHash>(*impl_->file);
    impl_->received = 0;
    log::info("Launcher", "downloading Orvane {} from {}", impl_->release.version.toStdString(),
              impl_->package.url.toString().toStdString());
    streamTo(impl_->package.url, impl_->package.size, [this] { finishDownload(); });
}

void EditorInstaller::finishDownload()
{
    QNetworkReply* reply = nullptr;
    if (!takeReply(reply)) {
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        failInstall(tr("Download failed: %1").arg(impl_->errorText(*reply)));
        return;
    }
    if (!writeChunk(reply->readAll(), 0, impl_->package.size)) {
        return;
    }
    impl_->file->close();
    if (static_cast<std::uint64_t>(impl_->received) != impl_->package.size) {
        failInstall(tr("The download is incomplete (%1 of %2 bytes).")
                        .arg(QString::number(impl_->received), QString::number(impl_->package.size)));
        return;
    }
    if (impl_->downloadDigest() != impl_->package.sha256) {
        failInstall(tr("The download is corrupted (checksum mismatch)."));
        return;
    }

    const QString zipPath = impl_->file->fileName();
    const QString stagingDir = impl_->stagingDir;
    const QString executable = editorExecutable(impl_->package.platform);
    runWorker<ExtractionOutcome>(
        this, [zipPath, stagingDir, executable] { return unpackPackage(zipPath, stagingDir, executable); },
        [this](ExtractionOutcome outcome) {
            impl_->timings.extraction += outcome.unpackSeconds;
            impl_->timings.hash += outcome.scanSeconds;
            finishExtraction(outcome.error, outcome.root, outcome.files);
        });
}

void EditorInstaller::finishExtraction(const QString& error, const QString& packageRoot,
                                       const std::vector<FileEntry>& files)
{
    // A cancel asked for during the extraction does not stop the job.
    if (impl_->file) {
        impl_->file->remove();
    }
    impl_->file.reset();
    // The hash holds the removed download's last descriptor, and closing it frees the
    // package's storage, which takes a while for a large one: done on the job system,
    // the installer's thread goes on at once.
    JobSystem::global().submit([hash = std::move(impl_->hash)] {});
    if (!error.isEmpty()) {
        failInstall(error);
    } else if (impl_->supportTarget.isEmpty()) {
        finalize(packageRoot, files);
    } else {
        finalizePlatformSupport(packageRoot);
    }
}

void EditorInstaller::finalize(const QString& packageRoot, const std::vector<FileEntry>& files)
{
    impl_->startPhase();
    const nlohmann::json record = {
        {"executable", editorExecutable().toStdString()},
        {"installedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()},
        {"sha256", impl_->package.sha256.toStdString()},
        {"source", impl_->package.url.toString().toStdString()},
        {"update", impl_->deltaMode ? "delta" : "full"},
        {"version", impl_->release.version.toStdString()},
    };
    constexpr int kIndent = 2;
    const std::string recordText = record.dump(kIndent, ' ', false, nlohmann::json::error_handler_t::replace);
    const QByteArray listText = fileListJson(files);
    if (!fs::writeTextFileAtomic(fsPath(packageRoot + QStringLiteral("/orvane-install.json")), recordText) ||
        !fs::writeTextFileAtomic(fsPath(packageRoot + QStringLiteral("/orvane-files.json")),
                                 std::string_view(listText.constData(), static_cast<std::size_t>(listText.size())))) {
        failInstall(tr("Cannot record the installation."));
        return;
    }

    const QString target = QDir(impl_->installRoot).filePath(impl_->release.version);
    // Never onto an existing folder: a left-over version folder stays as it is.
    if (!QDir().rename(packageRoot, target)) {
        failInstall(tr("Cannot move the editor into %1.").arg(target));
        return;
    }
    QDir(impl_->stagingDir).removeRecursively();
    Timings& timings = impl_->timings;
    timings.copy += impl_->phaseSeconds();
    log::info("Launcher", "installed Orvane {} ({}, {} files) in {}", impl_->release.version.toStdString(),
              impl_->deltaMode ? "delta update" : "full package", files.size(), target.toStdString());
    log::debug("Launcher",
               "installing Orvane {} took: transfer {:.3f} s, hash {:.3f} s, extraction {:.3f} s, copy {:.3f} s",
               impl_->release.version.toStdString(), timings.transfer, timings.hash, timings.extraction, timings.copy);
    impl_->lastTimings = timings;

    impl_->lastInstallWasDelta = impl_->deltaMode;
    impl_->busy = false;
    impl_->deltaMode = false;
    impl_->stagingDir.clear();
    impl_->newFiles.clear();
    impl_->missing.clear();
    if (const std::optional<InstalledEditor> editor = find(impl_->release.version)) {
        emit installCompleted(*editor);
    } else {
        failInstall(tr("The installed editor could not be found."));
    }
}

} // namespace orvane::launcher
