// Delta updates: the release's file list, the files installed versions already
// hold copied on a worker thread, the rest downloaded one by one by their hash, and
// the fall back to the full package when any of it cannot go on.

#include <orvane/launcher/EditorInstaller.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <orvane/core/ByteUnits.h>
#include <orvane/core/FileSystem.h>
#include <orvane/core/Log.h>
#include <orvane/launcher/EditorExecutable.h>
#include <orvane/launcher/FileList.h>
#include <orvane/launcher/Sha256.h>
#include <orvane/launcher/ZipExtract.h>

#include "installer/DeltaCopyWorker.h"
#include "installer/EditorInstallerImpl.h"
#include "installer/PackageRoot.h"
#include "installer/WorkerThread.h"
#include "zip/FilePermissions.h"
#include "zip/PendingLinks.h"

namespace orvane::launcher {
namespace {

// The summed sizes of the list's files, when they stay within what a package may
// unpack to.
std::optional<std::uint64_t> listedBytes(const std::vector<FileEntry>& files)
{
    std::uint64_t total = 0;
    for (const FileEntry& entry : files) {
        if (entry.size > kPackageExtractLimits.maxTotalBytes - total) {
            return std::nullopt;
        }
        total += entry.size;
    }
    return total;
}

// How much of a file list is read: one byte more than the feed announced shows it
// is longer.
qint64 fileListReadLimit(const PackageInfo& package)
{
    return static_cast<qint64>(std::min<std::uint64_t>(package.filesSize, INT64_MAX - 1)) + 1;
}

// Where the installed versions keep each content, by its hash; the newest holder
// wins. A version whose own file list cannot be read is passed over.
ContentSources contentSources(const std::vector<InstalledEditor>& editors)
{
    ContentSources sources;
    for (const InstalledEditor& editor : editors) {
        const auto bytes =
            fs::readBinaryFile(QFile::encodeName(editor.folder + QStringLiteral("/orvane-files.json")).toStdString());
        if (!bytes) {
            continue;
        }
        const auto files = parseFileList(
            QByteArrayView(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size())));
        if (!files) {
            continue;
        }
        for (const FileEntry& entry : *files) {
            if (!entry.isLink() && !sources.contains(entry.sha256)) {
                sources.insert(entry.sha256, editor.folder + u'/' + entry.path);
            }
        }
    }
    return sources;
}

} // namespace

void EditorInstaller::startDelta()
{
    impl_->deltaMode = true;
    impl_->fileListBytes.clear();
    log::info("Launcher", "updating to Orvane {}: fetching the file list", impl_->release.version.toStdString());
    QNetworkReply* reply = get(impl_->package.filesUrl);
    impl_->reply = reply;
    impl_->startPhase();
    // Read as it arrives and never past one byte more than the feed announced.
    const qint64 limit = fileListReadLimit(impl_->package);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, limit] {
        impl_->fileListBytes.append(reply->read(limit - impl_->fileListBytes.size()));
        if (impl_->fileListBytes.size() >= limit) {
            fallBackToZip(QStringLiteral("file list does not match the feed"));
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this] { finishFileList(); });
}

bool EditorInstaller::takeDeltaReply(QNetworkReply*& reply)
{
    if (!takeReply(reply)) {
        return false;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fallBackToZip(impl_->errorText(*reply));
        return false;
    }
    return true;
}

void EditorInstaller::finishFileList()
{
    QNetworkReply* reply = nullptr;
    if (!takeDeltaReply(reply)) {
        return;
    }
    QByteArray& bytes = impl_->fileListBytes;
    bytes.append(reply->read(fileListReadLimit(impl_->package) - bytes.size()));
    impl_->startPhase();
    const QByteArray listHash = Sha256::hexOf(bytes);
    impl_->timings.hash += impl_->phaseSeconds();
    if (static_cast<std::uint64_t>(bytes.size()) != impl_->package.filesSize ||
        listHash != impl_->package.filesSha256) {
        fallBackToZip(QStringLiteral("file list does not match the feed"));
        return;
    }
    Result<std::vector<FileEntry>> files = parseFileList(bytes);
    bytes.clear();
    if (!files) {
        fallBackToZip(QString::fromStdString(files.error().message));
        return;
    }
    if (!listedBytes(*files)) {
        fallBackToZip(QStringLiteral("file list exceeds the allowed size"));
        return;
    }
    impl_->newFiles = std::move(*files);

    impl_->startPhase();
    runWorker<DeltaCopyOutcome>(
        this,
        [files = impl_->newFiles, stagingDir = impl_->stagingDir, sources = contentSources(installed())] {
            return copyUnchangedFiles(files, stagingDir, sources);
        },
        [this](DeltaCopyOutcome outcome) { finishCopy(outcome.error, std::move(outcome.missing)); });
}

void EditorInstaller::finishCopy(const QString& error, std::vector<std::uint64_t> missing)
{
    impl_->timings.copy += impl_->phaseSeconds();
    if (impl_->cancelled) {
        failInstall(tr("Installation cancelled."));
        return;
    }
    if (!error.isEmpty()) {
        fallBackToZip(error);
        return;
    }
    impl_->missing = std::move(missing);
    impl_->blobIndex = 0;
    impl_->deltaTotal = 0;
    for (const std::uint64_t index : impl_->missing) {
        impl_->deltaTotal += static_cast<qint64>(impl_->newFiles[index].size);
    }
    impl_->received = 0;
    log::info("Launcher", "update to Orvane {}: {} of {} files changed ({:.1f} MiB to download)",
              impl_->release.version.toStdString(), impl_->missing.size(), impl_->newFiles.size(),
              inMebibytes(impl_->deltaTotal));
    downloadNextBlob();
}

void EditorInstaller::downloadNextBlob()
{
    if (impl_->blobIndex >= impl_->missing.size()) {
        finishDelta();
        return;
    }
    const FileEntry& entry = impl_->newFiles[impl_->missing[impl_->blobIndex]];
    impl_->file = std::make_unique<QFile>(impl_->stagingDir + u'/' + entry.path);
    if (!impl_->file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
        fallBackToZip(impl_->file->errorString());
        return;
    }
    impl_->hash = std::make_unique<DownloadHash>(*impl_->file);
    impl_->blobStart = impl_->received;
    // The hash is a relative reference: a folder address ending in "/" gets it appended.
    const QUrl address = impl_->package.blobsUrl.resolved(QUrl(QString::fromLatin1(entry.sha256)));
    streamTo(address, entry.size, [this] { finishBlob(); });
}

void EditorInstaller::finishBlob()
{
    QNetworkReply* reply = nullptr;
    if (!takeDeltaReply(reply)) {
        return;
    }
    const FileEntry& entry = impl_->newFiles[impl_->missing[impl_->blobIndex]];
    if (!writeChunk(reply->readAll(), impl_->blobStart, entry.size)) {
        return;
    }
    impl_->file->close();
    if (static_cast<std::uint64_t>(impl_->received - impl_->blobStart) != entry.size ||
        impl_->downloadDigest() != entry.sha256) {
        fallBackToZip(QStringLiteral("%1 does not match its checksum").arg(entry.path));
        return;
    }
    if (!impl_->file->setPermissions(
            permissionsFromMode(static_cast<std::uint32_t>(entry.mode) & kExtractedPermissionMask))) {
        fallBackToZip(impl_->file->errorString());
        return;
    }
    impl_->file.reset();
    impl_->hash.reset();
    ++impl_->blobIndex;
    downloadNextBlob();
}

void EditorInstaller::finishDelta()
{
    // Links become copies of their targets, as when a package is unpacked.
    QDir().mkpath(impl_->stagingDir);
    std::vector<PendingLink> links;
    for (const FileEntry& entry : impl_->newFiles) {
        if (entry.isLink()) {
            const QString path = impl_->stagingDir + u'/' + entry.path;
            const QString folder = path.left(path.lastIndexOf(u'/'));
            QDir().mkpath(folder);
            links.push_back({path, folder + u'/' + entry.link});
        }
    }
    const QString canonicalStaging = QFileInfo(impl_->stagingDir).canonicalFilePath();
    const std::uint64_t budget = kPackageExtractLimits.maxTotalBytes - listedBytes(impl_->newFiles).value_or(0);
    if (const Result<std::uint32_t> copied =
            materialiseLinks(canonicalStaging, links, budget, [](const QString&, std::uint64_t) {});
        !copied) {
        fallBackToZip(QString::fromStdString(copied.error().message));
        return;
    }

    const QString executable = editorExecutable();
    const QString root = findPackageRoot(impl_->stagingDir, executable);
    if (root.isEmpty()) {
        fallBackToZip(tr("the file list has no %1").arg(executable));
        return;
    }
    if (!makeExecutable(root + u'/' + executable)) {
        fallBackToZip(QStringLiteral("cannot make %1 executable").arg(executable));
        return;
    }
    finalize(root, impl_->newFiles);
}

void EditorInstaller::fallBackToZip(const QString& reason)
{
    log::warn("Launcher", "delta update not possible ({}); downloading the full package", reason.toStdString());
    abortReply();
    if (impl_->file) {
        impl_->file->close();
        impl_->file->remove();
        impl_->file.reset();
    }
    QDir(impl_->stagingDir).removeRecursively();
    impl_->deltaMode = false;
    impl_->received = 0;
    impl_->fileListBytes.clear();
    impl_->newFiles.clear();
    impl_->missing.clear();
    startZip();
}

} // namespace orvane::launcher
