// Fetching the release feed: the feed, then its detached signature, then the check
// and the parse. Each fetch runs on its own, bound to the installer.

#include <orvane/launcher/EditorInstaller.h>

#include <orvane/core/Log.h>
#include <orvane/launcher/ReleaseSignature.h>

#include "installer/BoundedReply.h"
#include "installer/EditorInstallerImpl.h"

namespace orvane::launcher {
namespace {

constexpr qint64 kMaxFeedBytes = 4194304;   // 4 MiB; one byte more is refused
constexpr qint64 kMaxSignatureBytes = 4096; // raw bytes, hexadecimal or Base64 all fit
constexpr qsizetype kSignatureBytes = 64;

bool isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"https" || scheme == u"http" || scheme == u"file");
}

// The feed's address with ".sig" appended to its path; scheme, host, query and
// fragment unchanged.
QUrl signatureUrl(const QUrl& feedUrl)
{
    QUrl url = feedUrl;
    url.setPath(feedUrl.path(QUrl::FullyEncoded) + QStringLiteral(".sig"), QUrl::TolerantMode);
    return url;
}

// 64 raw bytes as they are; anything else as hexadecimal or Base64 text. Text that
// does not decode gives an empty signature, which no key verifies.
QByteArray signatureFrom(const QByteArray& body)
{
    if (body.size() == kSignatureBytes) {
        return body;
    }
    return decodeBinary(QString::fromLatin1(body), kSignatureBytes).value_or(QByteArray());
}

} // namespace

void EditorInstaller::fetchManifest(const QUrl& feedUrl)
{
    if (!isFetchable(feedUrl)) {
        emit manifestFailed(
            tr("The release feed address '%1' is not a valid http(s) or file URL.").arg(feedUrl.toString()));
        return;
    }
    auto errorText = [this](const QNetworkReply& reply) { return impl_->errorText(reply); };
    readBounded(get(feedUrl), kMaxFeedBytes + 1, this, errorText, [this, feedUrl, errorText](BoundedBody feed) {
        if (!feed.error.isEmpty()) {
            emit manifestFailed(tr("Cannot download the release list: %1").arg(feed.error));
            return;
        }
        if (feed.bytes.size() > kMaxFeedBytes) {
            emit manifestFailed(tr("The release list is unreasonably large."));
            return;
        }
        if (impl_->publicKey.isEmpty()) {
            finishManifest(feed.bytes, feedUrl, std::nullopt);
            return;
        }
        readBounded(get(signatureUrl(feedUrl)), kMaxSignatureBytes, this, errorText,
                    [this, feedUrl, bytes = std::move(feed.bytes)](BoundedBody signature) {
                        if (!signature.error.isEmpty()) {
                            emit manifestFailed(tr("The release list is not signed (%1).").arg(signature.error));
                            return;
                        }
                        finishManifest(bytes, feedUrl, signatureFrom(signature.bytes));
                    });
    });
}

void EditorInstaller::finishManifest(const QByteArray& bytes, const QUrl& url,
                                     const std::optional<QByteArray>& signature)
{
    if (impl_->publicKey.isEmpty()) {
        // Without a key nothing can be checked; only a build made for local work
        // takes such a feed on trust.
        if (!impl_->acceptUnsignedFeeds) {
            log::error("Launcher", "release feed {} refused: this build has no release key",
                       url.toString().toStdString());
            emit manifestFailed(tr("The release list cannot be checked: this build has no release key."));
            return;
        }
    } else if (!signature || !verifyEd25519(bytes, *signature, impl_->publicKey)) {
        log::error("Launcher", "release feed {} has an invalid signature", url.toString().toStdString());
        emit manifestFailed(
            tr("The release list's signature is invalid - it was not published by Orvane's release key."));
        return;
    }
    auto manifest = ReleaseManifest::parse(bytes, url);
    if (!manifest) {
        emit manifestFailed(QString::fromStdString(manifest.error().message));
        return;
    }
    log::info("Launcher", "release feed: {} releases", manifest->releases.size());
    emit manifestReady(*manifest);
}

} // namespace orvane::launcher
