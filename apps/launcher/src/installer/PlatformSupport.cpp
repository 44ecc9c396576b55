// Build support: another platform's package of an installed editor's own release,
// unpacked into <editor>/platforms/<platform>; and removing build support and
// installed editors.

#include <orvane/launcher/EditorInstaller.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <orvane/core/FileSystem.h>
#include <orvane/core/Log.h>
#include <orvane/launcher/EditorExecutable.h>
#include <orvane/launcher/Platforms.h>
#include <orvane/launcher/Version.h>

#include "installer/EditorInstallerImpl.h"

namespace orvane::launcher {

void EditorInstaller::installPlatformSupport(const InstalledEditor& editor, const ReleaseInfo& release,
                                             const PackageInfo& package)
{
    if (impl_->busy) {
        emit installFailed(tr("Another installation is in progress."));
        return;
    }
    if (!isValidVersion(release.version) || release.version != editor.version) {
        emit installFailed(tr("Build support must come from the editor's own release (%1).").arg(editor.version));
        return;
    }
    if (package.platform == currentPlatform() || !supportedPlatforms().contains(package.platform)) {
        emit installFailed(tr("No build support for '%1'.").arg(package.platform));
        return;
    }
    if (!startJob(release, package, QStringLiteral(".staging-%1-%2").arg(release.version, package.platform))) {
        return;
    }
    impl_->supportTarget = editor.folder;
    startZip();
}

void EditorInstaller::finalizePlatformSupport(const QString& packageRoot)
{
    const nlohmann::json record = {
        {"installedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()},
        {"platform", impl_->package.platform.toStdString()},
        {"sha256", impl_->package.sha256.toStdString()},
        {"source", impl_->package.url.toString().toStdString()},
        {"version", impl_->release.version.toStdString()},
    };
    constexpr int kIndent = 2;
    const std::string text = record.dump(kIndent, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!fs::writeTextFileAtomic(QFile::encodeName(packageRoot + QStringLiteral("/orvane-platform.json")).toStdString(),
                                 text)) {
        failInstall(tr("Cannot record the installation."));
        return;
    }

    const QString platforms = impl_->supportTarget + QStringLiteral("/platforms");
    const QString target = platforms + u'/' + impl_->package.platform;
    QDir(target).removeRecursively(); // the earlier build support of this platform
    if (!QDir().mkpath(platforms) || !QDir().rename(packageRoot, target)) {
        failInstall(tr("Cannot move the build support into %1.").arg(target));
        return;
    }
    QDir(impl_->stagingDir).removeRecursively();
    log::info("Launcher", "installed {} build support for Orvane {} in {}", impl_->package.platform.toStdString(),
              impl_->release.version.toStdString(), target.toStdString());

    impl_->busy = false;
    impl_->stagingDir.clear();
    impl_->supportTarget.clear();
    emit platformSupportInstalled(impl_->release.version, impl_->package.platform);
}

QList<QString> EditorInstaller::platformSupport(const InstalledEditor& editor)
{
    QList<QString> platforms;
    const QDir folder(editor.folder + QStringLiteral("/platforms"));
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (QFileInfo::exists(folder.filePath(name) + u'/' + editorExecutable(name))) {
            platforms.append(name);
        }
    }
    return platforms;
}

Result<void> EditorInstaller::removePlatformSupport(const InstalledEditor& editor, const QString& platform)
{
    if (!supportedPlatforms().contains(platform)) {
        return makeError("unknown platform '{}'", platform.toStdString());
    }
    const QString folder = editor.folder + QStringLiteral("/platforms/") + platform;
    if (!QFileInfo(folder).isDir()) {
        return makeError("{} build support is not installed", platform.toStdString());
    }
    if (!QDir(folder).removeRecursively()) {
        return makeError("could not remove {} completely", folder.toStdString());
    }
    log::info("Launcher", "removed {} build support from Orvane {}", platform.toStdString(),
              editor.version.toStdString());
    return {};
}

Result<void> EditorInstaller::uninstall(const QString& version)
{
    const std::optional<InstalledEditor> editor = find(version);
    if (!editor) {
        return makeError("Orvane {} is not installed", version.toStdString());
    }
    if (!QDir(editor->folder).removeRecursively()) {
        return makeError("could not remove {} completely", editor->folder.toStdString());
    }
    log::info("Launcher", "removed Orvane {}", version.toStdString());
    return {};
}

} // namespace orvane::launcher
