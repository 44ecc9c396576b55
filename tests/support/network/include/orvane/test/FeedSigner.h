#pragma once

// Signs release feeds for tests with an Ed25519 key pair that libsodium makes for
// each signer, as the release tooling signs real feeds; the public key is what a
// build or a test configures as the trusted one.

#include <array>
#include <cstdlib>

#include <QByteArray>

#include <sodium.h>

namespace orvane::test {

class FeedSigner {
public:
    FeedSigner()
    {
        if (sodium_init() < 0) {
            std::abort();
        }
        crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    }

    QByteArray publicKey() const
    {
        return QByteArray(reinterpret_cast<const char*>(publicKey_.data()), static_cast<qsizetype>(publicKey_.size()));
    }

    // The 64-byte detached signature of the bytes.
    QByteArray sign(const QByteArray& bytes) const
    {
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(bytes.constData()),
                             static_cast<unsigned long long>(bytes.size()), secretKey_.data());
        return QByteArray(reinterpret_cast<const char*>(signature.data()), static_cast<qsizetype>(signature.size()));
    }

private:
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey_{};
};

} // namespace orvane::test
