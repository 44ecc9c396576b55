#pragma once

// The tests' view of the installer's transfer machinery: starts a job download the
// way an installation step does, and reaches the state a job would set, without an
// installation job around it.

#include <chrono>
#include <functional>
#include <memory>

#include <QFile>

#include <orvane/launcher/EditorInstaller.h>

#include "installer/EditorInstallerImpl.h"

namespace orvane::launcher {

class EditorInstallerProbe {
public:
    explicit EditorInstallerProbe(EditorInstaller& installer) : installer_(installer) {}

    EditorInstaller::Impl& state() { return *installer_.impl_; }

    void setTransferTimeout(std::chrono::milliseconds timeout) { state().transferTimeout = timeout; }
    void acceptUnsignedFeeds() { state().acceptUnsignedFeeds = true; }

    // Makes the installer busy and streams url into file, at most size bytes. When
    // the transfer ends and the installer hands the reply over (no cancel),
    // finished gets it after the bytes still buffered were written, as a job's
    // finish handler does.
    void startDownload(const QUrl& url, std::uint64_t size, const QString& file,
                       std::function<void(QNetworkReply&)> finished)
    {
        EditorInstaller::Impl& job = state();
        job.busy = true;
        job.cancelled = false;
        job.package.size = size;
        job.received = 0;
        job.file = std::make_unique<QFile>(file);
        job.file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered);
        job.hash = std::make_unique<DownloadHash>(*job.file);
        installer_.streamTo(url, size, [this, finished = std::move(finished)] {
            QNetworkReply* reply = nullptr;
            if (!installer_.takeReply(reply)) {
                return;
            }
            if (reply->error() != QNetworkReply::NoError) {
                finished(*reply);
                return;
            }
            const QByteArray rest = reply->readAll();
            state().received += rest.size();
            state().file->write(rest);
            state().hash->written(state().received);
            state().file->close();
            finished(*reply);
        });
    }

private:
    EditorInstaller& installer_;
};

} // namespace orvane::launcher
