#include "installer/ExtractionWorker.h"

#include <chrono>
#include <cstdint>

#include <QFileInfo>
#include <QHash>

#include <orvane/launcher/EditorInstaller.h>
#include <orvane/launcher/FileList.h>
#include <orvane/launcher/ZipExtract.h>

#include "installer/PackageRoot.h"

namespace orvane::launcher {

ExtractionOutcome unpackPackage(const QString& zipPath, const QString& stagingDir, const QString& executable)
{
    using Clock = std::chrono::steady_clock;
    const auto secondsSince = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    ExtractionOutcome outcome;
    const Clock::time_point unpackStart = Clock::now();
    // Each file is hashed as it is unpacked, so listing the files afterwards reads
    // none again but the copies made for links.
    QHash<QString, QByteArray> hashes;
    const Result<ExtractStats> extracted =
        extractZip(zipPath, stagingDir, kPackageExtractLimits,
                   [&hashes](const QString& path, std::uint64_t, const QByteArray& sha256) {
                       if (sha256.isEmpty()) {
                           hashes.remove(path); // an earlier hash of the path is no longer its content's
                       } else {
                           hashes.insert(path, sha256);
                       }
                   });
    outcome.unpackSeconds = secondsSince(unpackStart);
    if (!extracted) {
        outcome.error =
            EditorInstaller::tr("Cannot unpack the package: %1").arg(QString::fromStdString(extracted.error().message));
        return outcome;
    }
    const QString root = findPackageRoot(stagingDir, executable);
    if (root.isEmpty()) {
        outcome.error = EditorInstaller::tr("The package does not contain %1.").arg(executable);
        return outcome;
    }
    if (!makeExecutable(root + u'/' + executable)) {
        outcome.error = EditorInstaller::tr("Cannot unpack the package: %1")
                            .arg(EditorInstaller::tr("cannot make %1 executable").arg(executable));
        return outcome;
    }
    outcome.root = root;
    const Clock::time_point scanStart = Clock::now();
    // Listed through the canonical path, the one the unpacking named its files by.
    if (Result<std::vector<FileEntry>> files = scanFolder(QFileInfo(root).canonicalFilePath(), hashes)) {
        outcome.files = std::move(*files);
    }
    outcome.scanSeconds = secondsSince(scanStart);
    return outcome;
}

} // namespace orvane::launcher
