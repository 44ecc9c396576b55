/*
 * Remembers a certificate fingerprint for each host and port in QSettings, so that it outlives the
 * process; an unknown host gives an empty fingerprint.
 */
#include <orvane/collab/KnownHosts.h>

#include <QSettings>
#include <QVariant>

namespace orvane::collab {
namespace {

QString settingsKey(const QString& host, unsigned short port)
{
    // Lower case makes "Studio" and "studio" one entry. The URL variant of base64 has no '/',
    // which QSettings would take as a group separator.
    const QByteArray hostAndPort = QStringLiteral("%1:%2").arg(host.toLower()).arg(port).toUtf8();
    return QStringLiteral("collab/knownHosts/") +
           QString::fromLatin1(hostAndPort.toBase64(QByteArray::Base64UrlEncoding));
}

} // namespace

QByteArray KnownHosts::fingerprintFor(const QString& host, unsigned short port)
{
    return QSettings().value(settingsKey(host, port)).toByteArray();
}

void KnownHosts::remember(const QString& host, unsigned short port, const QByteArray& fingerprint)
{
    QSettings().setValue(settingsKey(host, port), fingerprint);
}

void KnownHosts::forget(const QString& host, unsigned short port)
{
    QSettings().remove(settingsKey(host, port));
}

} // namespace orvane::collab
