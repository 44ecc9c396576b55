// Datagrams from the network: opening must never crash. Raw bytes are refused unless
// they happen to carry an authentic tag, and the participant id is read exactly for
// datagrams of acceptable size and magic. The same bytes sealed as the message text
// of an authentic datagram reach the nesting check and the JSON parser: what opens
// must be an object that seals and opens again to the same message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QtEndian>

#include "crypto/XChaCha20Poly1305.h"
#include "wire/Datagram.h"

namespace {

const QByteArray kKey(32, '\x5a');

QByteArray sealedText(const QByteArray& text)
{
    QByteArray datagram("ORVX");
    datagram.append(4, '\0');
    qToBigEndian(std::uint32_t{7}, datagram.data() + 4);
    datagram.append(24, '\x11');
    datagram.append(16 + text.size(), '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(datagram.data());
    orvane::collab::aeadSeal(out + 48, out + 32, reinterpret_cast<const std::uint8_t*>(kKey.constData()), out + 8, out,
                             8, reinterpret_cast<const std::uint8_t*>(text.constData()),
                             static_cast<std::size_t>(text.size()));
    return datagram;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const bool framed = input.size() >= 50 && input.size() <= 4096 && input.startsWith("ORVX");
    const auto participant = orvane::collab::datagramParticipant(input);
    if (participant.has_value() != framed || (framed && *participant != qFromBigEndian<std::uint32_t>(data + 4))) {
        std::abort();
    }
    if (const auto message = orvane::collab::openDatagram(input, kKey); message && !message->is_object()) {
        std::abort();
    }

    const QByteArray datagram = sealedText(input);
    const auto message = orvane::collab::openDatagram(datagram, kKey);
    if (message.has_value()) {
        if (!message->is_object() || datagram.size() < 50 || datagram.size() > 4096) {
            std::abort();
        }
        // Its compact text may be longer than what came in (numbers written in full).
        const QByteArray resealed = orvane::collab::sealDatagram(*message, 7, kKey);
        const auto again = orvane::collab::openDatagram(resealed, kKey);
        if (resealed.size() <= 4096 && (!again || again->dump() != message->dump())) {
            std::abort();
        }
    }
    return 0;
}
