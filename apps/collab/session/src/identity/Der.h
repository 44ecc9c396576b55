#pragma once

// The few DER encodings (ITU-T X.690) and the PEM text (RFC 7468) that a host
// certificate and its key are built from. Encoding only; nothing here is secret
// or can fail.

#include <cstdint>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <orvane/collab/Export.h>

namespace orvane::collab::der {

inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kBitString = 0x03;
inline constexpr std::uint8_t kOctetString = 0x04;
inline constexpr std::uint8_t kObjectId = 0x06;
inline constexpr std::uint8_t kUtf8String = 0x0C;
inline constexpr std::uint8_t kUtcTime = 0x17;
inline constexpr std::uint8_t kGeneralizedTime = 0x18;
inline constexpr std::uint8_t kSequence = 0x30;
inline constexpr std::uint8_t kSet = 0x31;
inline constexpr std::uint8_t kContext0 = 0xA0; // [0], constructed
inline constexpr std::uint8_t kContext1 = 0xA1; // [1], constructed

// Tag, definite length (short form below 128, else 0x80 + count and big-endian
// bytes), content.
ORVANE_COLLAB_API QByteArray tlv(std::uint8_t tag, const QByteArray& content);

// INTEGER from a big-endian magnitude: redundant leading zeros dropped, a zero in
// front of a first byte of 0x80 or more, and empty read as zero.
ORVANE_COLLAB_API QByteArray integer(QByteArray magnitude);

// OBJECT IDENTIFIER around already encoded identifier bytes.
ORVANE_COLLAB_API QByteArray objectId(const QByteArray& encoded);

// A Name of one common name (OID 2.5.4.3) as a UTF8String.
ORVANE_COLLAB_API QByteArray name(const QString& commonName);

// The time in UTC to whole seconds: UTCTime "yyMMddHHmmssZ" for the years 1950 to
// 2049, GeneralizedTime "yyyyMMddHHmmssZ" otherwise, as RFC 5280 asks of
// certificates.
ORVANE_COLLAB_API QByteArray time(const QDateTime& time);

// "-----BEGIN label-----", padded Base64 in lines of 64 characters, "-----END label-----",
// each line ended by a line feed.
ORVANE_COLLAB_API QByteArray pem(const QByteArray& label, const QByteArray& der);

} // namespace orvane::collab::der
