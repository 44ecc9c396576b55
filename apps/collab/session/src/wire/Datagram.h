#pragma once

// Session datagrams: one JSON object per UDP payload, sealed with XChaCha20-Poly1305
// under the 32-byte key the host made for one participant. Layout: "ORVX", the
// participant id (u32 big-endian), a fresh 24-byte nonce, the 16-byte tag, then the
// ciphertext of the message's compact text; the first 8 bytes are the associated
// data, so the magic and the id cannot change unnoticed. A datagram is accepted at 50
// to 4096 bytes; its JSON may nest 16 deep.
//
// Refusals are silent (an empty result, nothing logged); replays of an intact datagram
// are the caller's to notice. Pure functions apart from the random draws; thread-safe.
//
// This header includes the JSON library, as a datagram carries a JSON value.

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <nlohmann/json.hpp>

#include <orvane/collab/Export.h>

namespace orvane::collab {

inline constexpr qsizetype kDatagramHeaderSize = 48;
inline constexpr qsizetype kMinDatagramSize = 50;
inline constexpr qsizetype kMaxDatagramSize = 4096;
inline constexpr int kDatagramNestingLimit = 16;

// 32 bytes from the system's cryptographic generator. Kept in memory only.
ORVANE_COLLAB_API QByteArray newSessionKey();

// The sealed datagram (48 bytes plus the message text), or empty when the key is not
// 32 bytes long. The size limit is not checked: presence messages are far smaller.
ORVANE_COLLAB_API QByteArray sealDatagram(const nlohmann::json& message, std::uint32_t participant,
                                          const QByteArray& key);

// The message object, or nothing when the size, magic, key length or tag is wrong,
// the JSON nests too deep or does not parse, or it is not an object.
ORVANE_COLLAB_API std::optional<nlohmann::json> openDatagram(const QByteArray& datagram, const QByteArray& key);

// The participant id of a datagram of acceptable size and magic, unauthenticated:
// it only says whose key to try.
ORVANE_COLLAB_API std::optional<std::uint32_t> datagramParticipant(const QByteArray& datagram);

} // namespace orvane::collab
