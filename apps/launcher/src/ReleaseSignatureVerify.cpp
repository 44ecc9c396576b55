#include <orvane/launcher/ReleaseSignature.h>

#include <sodium.h>

namespace orvane::launcher {

// libsodium checks the signature as RFC 8032 describes (S below the group order,
// R and A decoded as points) and is stricter in three ways: it compares without the
// cofactor and refuses non-canonical and small-order encodings of R and A. Every
// signature that RFC 8032 signing makes verifies the same.
bool verifyEd25519(QByteArrayView message, QByteArrayView signature, QByteArrayView publicKey)
{
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        return false;
    }
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        return false;
    }
    static constexpr unsigned char kNoBytes = 0;
    const auto* bytes = message.isEmpty() ? &kNoBytes : reinterpret_cast<const unsigned char*>(message.data());
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()), bytes,
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

} // namespace orvane::launcher
