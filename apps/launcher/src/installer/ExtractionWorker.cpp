#include "installer/ExtractionWorker.h"

#include <orvane/launcher/EditorInstaller.h>
#include <orvane/launcher/FileList.h>
#include <orvane/launcher/ZipExtract.h>

#include "installer/PackageRoot.h"

namespace orvane::launcher {

ExtractionOutcome unpackPackage(const QString& zipPath, const QString& stagingDir, const QString& executable)
{
    ExtractionOutcome outcome;
    const Result<ExtractStats> extracted = extractZip(zipPath, stagingDir, kPackageExtractLimits);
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
    if (Result<std::vector<FileEntry>> files = scanFolder(root)) {
        outcome.files = std::move(*files);
    }
    return outcome;
}

} // namespace orvane::launcher
