#pragma once

// The release feed's signature: a detached Ed25519 signature (RFC 8032, pure
// Ed25519) over the feed's bytes exactly as downloaded, made by the release signer,
// whose public key is built into the launcher (build option ORVANE_RELEASE_KEY).
// Signatures and keys travel as hexadecimal or Base64 text, which decodeBinary
// reads. No function here throws or keeps state between calls; all are
// thread-safe.

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <orvane/launcher/Export.h>

namespace orvane::launcher {

// Exactly `byteCount` bytes from text with white space around it trimmed: as
// hexadecimal (either case) when the text is 2·byteCount hexadecimal digits, else as
// standard Base64. Nothing for empty text, text that decodes to another length and
// any Base64 error.
ORVANE_LAUNCHER_API std::optional<QByteArray> decodeBinary(const QString& text, std::int64_t byteCount);

// The 32-byte release key the build was configured with; empty when the build has
// none. A build given a malformed key does not configure, so empty means no key:
// callers must then treat every feed as unverified.
ORVANE_LAUNCHER_API QByteArray releasePublicKey();

// True only when the signature is 64 bytes, the key 32 bytes and the signature
// verifies over the message. Other sizes are refused before any computation; a key
// or R that is no curve point, S at or above the group order, and a failed check are
// refused alike.
ORVANE_LAUNCHER_API bool verifyEd25519(QByteArrayView message, QByteArrayView signature, QByteArrayView publicKey);

} // namespace orvane::launcher
