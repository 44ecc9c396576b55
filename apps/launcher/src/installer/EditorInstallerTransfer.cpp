// The job transfers: the one request form, taking and dropping the job reply,
// streaming a download into the job's file, and the common end of a failed job.

#include <orvane/launcher/EditorInstaller.h>

#include <QDir>
#include <QNetworkRequest>

#include <orvane/core/Log.h>

#include "installer/EditorInstallerImpl.h"

namespace orvane::launcher {
namespace {

// Qt buffers at most this much of a job transfer ahead of the installer, so a fast
// server cannot fill memory while the file is written.
constexpr qint64 kJobReadBuffer = qint64{4} << 20;

} // namespace

QString EditorInstaller::Impl::errorText(const QNetworkReply& failed) const
{
    if (failed.error() == QNetworkReply::OperationCanceledError) {
        return EditorInstaller::tr("no data arrived for %1 s")
            .arg(static_cast<double>(transferTimeout.count()) / 1000.0);
    }
    return failed.errorString();
}

QNetworkReply* EditorInstaller::get(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("OrvaneHub/" ORVANE_ENGINE_VERSION));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(impl_->transferTimeout.count()));
    return impl_->network.get(request);
}

bool EditorInstaller::takeReply(QNetworkReply*& reply)
{
    reply = impl_->reply.data();
    impl_->reply = nullptr;
    if (reply == nullptr) {
        return false;
    }
    reply->deleteLater();
    impl_->timings.transfer += impl_->phaseSeconds();
    // Only cancel() aborts a job reply that still reports here; any other cancelled
    // operation is the transfer timeout, which the caller reports as a failed
    // transfer rather than as the user's cancel.
    if (impl_->cancelled) {
        failInstall(tr("Installation cancelled."));
        return false;
    }
    return true;
}

void EditorInstaller::abortReply()
{
    QNetworkReply* reply = impl_->reply.data();
    if (reply == nullptr) {
        return;
    }
    impl_->reply = nullptr;
    QObject::disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void EditorInstaller::streamTo(const QUrl& url, std::uint64_t expectedSize, std::function<void()> onFinished)
{
    QNetworkReply* reply = get(url);
    reply->setReadBufferSize(kJobReadBuffer);
    impl_->reply = reply;
    impl_->startPhase();
    const qint64 base = impl_->received;
    connect(reply, &QNetworkReply::readyRead, this,
            [this, reply, base, expectedSize] { writeChunk(reply->readAll(), base, expectedSize); });
    connect(reply, &QNetworkReply::finished, this, std::move(onFinished));
}

bool EditorInstaller::writeChunk(const QByteArray& chunk, qint64 base, std::uint64_t expectedSize)
{
    impl_->received += chunk.size();
    if (static_cast<std::uint64_t>(impl_->received - base) > expectedSize) {
        abortReply();
        failInstall(tr("The download is larger than announced."));
        return false;
    }
    if (chunk.isEmpty()) {
        return true;
    }
    if (impl_->file->write(chunk) != chunk.size()) {
        const QString error = impl_->file->errorString();
        abortReply();
        failInstall(tr("Cannot write the download: %1").arg(error));
        return false;
    }
    impl_->hash->written(impl_->received - base);
    emit progress(impl_->received, progressTotal());
    return true;
}

qint64 EditorInstaller::progressTotal() const
{
    return impl_->deltaMode ? impl_->deltaTotal : static_cast<qint64>(impl_->package.size);
}

void EditorInstaller::failInstall(const QString& message)
{
    if (impl_->file) {
        impl_->file->close();
        impl_->file->remove();
        impl_->file.reset();
    }
    impl_->hash.reset();
    if (!impl_->stagingDir.isEmpty()) {
        QDir(impl_->stagingDir).removeRecursively();
    }
    impl_->busy = false;
    impl_->deltaMode = false;
    impl_->supportTarget.clear();
    log::warn("Launcher", "install failed: {}", message.toStdString());
    emit installFailed(message);
}

} // namespace orvane::launcher
