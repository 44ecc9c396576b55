/*
 * Seals a JSON message into one self-contained datagram and opens it again with the same key.
 * Opening goes from the cheap tests of size and magic through authentication to the nesting check
 * and the parser, so no text is parsed before its tag has matched.
 */
#include "wire/Datagram.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <QtEndian>

#include <orvane/core/JsonText.h>

#include "crypto/SystemRandom.h"
#include "crypto/XChaCha20Poly1305.h"
#include "wire/MessageText.h"

namespace orvane::collab {
namespace {

constexpr char kMagic[4] = {'O', 'R', 'V', 'X'};
constexpr qsizetype kKeySize = 32;
constexpr qsizetype kAdSize = 8;
// Magic and id take 4 + 4 = 8 bytes, the nonce ends at 8 + 24 = 32 and the tag at 32 + 16 = 48,
// which is kDatagramHeaderSize.
constexpr qsizetype kNonceOffset = 8;
constexpr qsizetype kNonceSize = 24;
constexpr qsizetype kTagOffset = 32;

const std::uint8_t* bytes(const QByteArray& array)
{
    return reinterpret_cast<const std::uint8_t*>(array.constData());
}

bool acceptable(const QByteArray& datagram)
{
    return datagram.size() >= kMinDatagramSize && datagram.size() <= kMaxDatagramSize &&
           datagram.startsWith(QByteArrayView(kMagic, sizeof kMagic));
}

} // namespace

QByteArray newSessionKey()
{
    QByteArray key(kKeySize, Qt::Uninitialized);
    fillSystemRandom(reinterpret_cast<std::uint8_t*>(key.data()), static_cast<std::size_t>(kKeySize));
    return key;
}

QByteArray sealDatagram(const nlohmann::json& message, std::uint32_t participant, const QByteArray& key)
{
    if (key.size() != kKeySize) {
        return {};
    }
    const std::string text = messageText(message);
    QByteArray datagram(kDatagramHeaderSize + static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    auto* out = reinterpret_cast<std::uint8_t*>(datagram.data());
    std::copy(std::begin(kMagic), std::end(kMagic), datagram.data());
    // Id and nonce must be in place before sealing, which reads both from the buffer it writes to.
    qToBigEndian(participant, out + 4);
    fillSystemRandom(out + kNonceOffset, static_cast<std::size_t>(kNonceSize));
    aeadSeal(out + kDatagramHeaderSize, out + kTagOffset, bytes(key), out + kNonceOffset, out, kAdSize,
             reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return datagram;
}

std::optional<nlohmann::json> openDatagram(const QByteArray& datagram, const QByteArray& key)
{
    if (!acceptable(datagram) || key.size() != kKeySize) {
        return std::nullopt;
    }
    const std::uint8_t* in = bytes(datagram);
    // The minimum size leaves at least 50 - 48 = 2 bytes, the length of the shortest object, {}.
    QByteArray text(datagram.size() - kDatagramHeaderSize, Qt::Uninitialized);
    if (aeadOpen(reinterpret_cast<std::uint8_t*>(text.data()), in + kTagOffset, bytes(key), in + kNonceOffset, in,
                 kAdSize, in + kDatagramHeaderSize, static_cast<std::size_t>(text.size())) != 0) {
        return std::nullopt;
    }
    // Judged on the raw text, so that the parser never meets deeper nesting.
    if (!jsonTextNestingWithin(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                               kDatagramNestingLimit)) {
        return std::nullopt;
    }
    nlohmann::json message = nlohmann::json::parse(text.cbegin(), text.cend(), nullptr, /*allow_exceptions=*/false,
                                                   /*ignore_comments=*/false);
    // With exceptions off a failed parse yields a discarded value, which is no object either, so
    // this covers both cases.
    if (!message.is_object()) {
        return std::nullopt;
    }
    return message;
}

std::optional<std::uint32_t> datagramParticipant(const QByteArray& datagram)
{
    if (!acceptable(datagram)) {
        return std::nullopt;
    }
    return qFromBigEndian<std::uint32_t>(datagram.constData() + 4);
}

} // namespace orvane::collab
