#pragma once

// Whether a PEM private key is the key of a certificate, checked with OpenSSL.

#include <QByteArray>

namespace orvane::collab {

bool privateKeyMatchesCertificate(const QByteArray& keyPem, const QByteArray& certificateDer);

} // namespace orvane::collab
