#pragma once

// Release feeds for the installer's tests, signed with an Ed25519 key pair that
// libsodium makes for each signer.

#include <array>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include <sodium.h>

namespace orvane::launcher {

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

// A feed with two releases, oldest first: 1.0.0 and 1.2.0, each with a linux-x64
// package at a feed-relative address.
inline QByteArray twoReleaseFeed()
{
    const QByteArray sha = QByteArray(64, 'a');
    return R"({"format":"orvane.releases","version":1,"releases":[
  {"version":"1.0.0","packages":{"linux-x64":{"url":"packages/1.0.0.zip","size":10,"sha256":")" +
           sha + R"("}}},
  {"version":"1.2.0","channel":"beta","packages":{"linux-x64":{"url":"packages/1.2.0.zip","size":12,"sha256":")" +
           sha + R"("}}}]})";
}

// The same document padded with trailing blanks to exactly `size` bytes.
inline QByteArray paddedFeed(qsizetype size)
{
    QByteArray feed = twoReleaseFeed();
    feed.append(QByteArray(size - feed.size(), ' '));
    return feed;
}

} // namespace orvane::launcher
