/*
 * Hashes a certificate's DER into lowercase SHA-256 hex, empty for a null certificate, and spaces
 * such text for display.
 */
#include <orvane/collab/HostIdentity.h>

#include <QCryptographicHash>
#include <QStringList>

namespace orvane::collab {

QByteArray certificateFingerprint(const QSslCertificate& certificate)
{
    if (certificate.isNull()) {
        return {};
    }
    return QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256).toHex();
}

QString formatFingerprint(const QByteArray& fingerprint, int groups)
{
    constexpr qsizetype kGroupSize = 4;
    const QString text = QString::fromLatin1(fingerprint);
    QStringList parts;
    for (qsizetype at = 0; at < text.size(); at += kGroupSize) {
        // With groups = 2, "aabbccddee" gives "aabb ccdd" and an ellipsis, while "aabbccdd" ends
        // the loop first and gets none.
        if (groups > 0 && parts.size() == groups) {
            parts.append(QStringLiteral("\u2026"));
            break;
        }
        parts.append(text.mid(at, kGroupSize));
    }
    return parts.join(u' ');
}

} // namespace orvane::collab
