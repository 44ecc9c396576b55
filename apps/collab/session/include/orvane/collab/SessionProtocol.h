#pragma once

// The fixed parts of the live-session protocol that the host and its participants
// share: the protocol version, the three reasons a host gives for refusing a
// connection, the participants' colours, the presence check, the chat-line rule and
// the session-password comparison. Pure; thread-safe.

#include <cstdint>

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <orvane/collab/Export.h>

namespace orvane::collab {

inline constexpr int kProtocolVersion = 1;
inline constexpr qsizetype kMaxChatLength = 500; // UTF-16 code units

// "This session uses a different Orvane version (protocol 1)."
ORVANE_COLLAB_API QString versionMismatchReason();
ORVANE_COLLAB_API QString wrongPasswordReason();  // "Wrong session password."
ORVANE_COLLAB_API QString sessionFullReason();    // "The session is full."

// The colour of a participant id: one of eight, by (id - 1) modulo 8, as "#rrggbb".
ORVANE_COLLAB_API QString participantColor(int id);

// Whether a presence may be stored: where present, "p" and "f" are arrays of exactly
// three JSON numbers and "s" is a string. A value that is not an object passes.
ORVANE_COLLAB_API bool presenceAcceptable(const nlohmann::json& presence);

// A new object with only the "p", "f" and "s" members of the presence, unchanged.
ORVANE_COLLAB_API nlohmann::json storedPresence(const nlohmann::json& presence);

// A chat line as the host relays it: its first 500 UTF-16 code units with white space
// removed at both ends (empty: not relayed).
ORVANE_COLLAB_API QString relayedChatText(const QString& text);

// Whether the text given by a participant is the session password. Compares SHA-256
// digests of the two UTF-8 texts in constant time, so the time taken tells nothing
// about how much of a guess was right.
ORVANE_COLLAB_API bool sessionPasswordMatches(const QString& password, const QString& given);

} // namespace orvane::collab
