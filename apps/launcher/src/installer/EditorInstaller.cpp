// The installer object: construction, job state queries, cancel and the editors
// already installed under its root.

#include <orvane/launcher/EditorInstaller.h>

#include <QDir>
#include <QStandardPaths>

#include "ReleaseBuildOptions.h"
#include "installer/EditorInstallerImpl.h"
#include "installer/InstallRecord.h"

namespace orvane::launcher {

EditorInstaller::Impl::Impl(QString root)
    : installRoot(std::move(root)),
      acceptUnsignedFeeds(detail::unsignedFeedsAllowed())
{
}

EditorInstaller::EditorInstaller(QString installRoot, QObject* parent)
    : QObject(parent),
      impl_(std::make_unique<Impl>(std::move(installRoot)))
{
}

EditorInstaller::~EditorInstaller()
{
    abortReply();
    if (impl_->file) {
        impl_->file->remove();
    }
    impl_->file.reset();
    impl_->hash.reset();
    // Feed transfers still running end with the network manager; none may call back.
    for (QNetworkReply* reply : impl_->network.findChildren<QNetworkReply*>()) {
        QObject::disconnect(reply, nullptr, this, nullptr);
    }
}

const QString& EditorInstaller::installRoot() const
{
    return impl_->installRoot;
}

void EditorInstaller::setPublicKey(QByteArray key)
{
    impl_->publicKey = std::move(key);
}

bool EditorInstaller::busy() const
{
    return impl_->busy;
}

bool EditorInstaller::lastInstallWasDelta() const
{
    return impl_->lastInstallWasDelta;
}

EditorInstaller::Timings EditorInstaller::lastInstallTimings() const
{
    return impl_->lastTimings;
}

void EditorInstaller::cancel()
{
    if (!impl_->busy) {
        return;
    }
    impl_->cancelled = true;
    // Still connected, so the transfer's finish handler reports the cancel. A
    // worker thread is never interrupted; the job looks at the flag after it.
    if (impl_->reply) {
        impl_->reply->abort();
    }
}

QString EditorInstaller::defaultInstallRoot()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("Editors"));
}

std::vector<InstalledEditor> EditorInstaller::installed() const
{
    return installedEditors(impl_->installRoot);
}

std::optional<InstalledEditor> EditorInstaller::find(const QString& version) const
{
    return findInstalledEditor(impl_->installRoot, version);
}

} // namespace orvane::launcher
