#include "identity/KeyMatch.h"

#include <openssl/pem.h>

#include "crypto/OpenSslHandles.h"

namespace orvane::collab {

bool privateKeyMatchesCertificate(const QByteArray& keyPem, const QByteArray& certificateDer)
{
    const ssl::Bio input(BIO_new_mem_buf(keyPem.constData(), static_cast<int>(keyPem.size())));
    if (!input) {
        return false;
    }
    // An empty pass phrase, as the key is stored: an encrypted key is refused.
    static char kNoPassphrase[] = "";
    const ssl::PKey key(PEM_read_bio_PrivateKey(input.get(), nullptr, nullptr, kNoPassphrase));
    const auto* cursor = reinterpret_cast<const unsigned char*>(certificateDer.constData());
    const ssl::Certificate certificate(d2i_X509(nullptr, &cursor, static_cast<long>(certificateDer.size())));
    return key && certificate && X509_check_private_key(certificate.get(), key.get()) == 1;
}

} // namespace orvane::collab
