#pragma once

// Where a session is reached: a host name or IP address, a port and optionally the
// SHA-256 fingerprint of the host certificate that a participant pins. Text form: an
// optional "orvane://" or "tcp://" (any letter case), the host (IPv6 in square
// brackets), an optional ":port" and an optional "#" with the fingerprint (64
// hexadecimal digits, any case, ":" and spaces between them allowed).
//
// parseAddress refuses what is malformed by returning nothing; the caller shows its
// own message. The host is not resolved or checked beyond having no space. Pure
// functions; thread-safe.

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QString>

#include <orvane/collab/Export.h>

namespace orvane::collab {

inline constexpr std::uint16_t kDefaultSessionPort = 7777;

struct Address {
    QString host;                             // without brackets
    std::uint16_t port = kDefaultSessionPort;
    QByteArray fingerprint;                   // empty, or 64 lower-case hexadecimal characters

    friend bool operator==(const Address&, const Address&) = default;
};

ORVANE_COLLAB_API std::optional<Address> parseAddress(const QString& text);

// "host:port" (an IPv6 host in brackets) with "#fingerprint" when one is set; never a
// scheme. This is the form shown, logged and remembered.
ORVANE_COLLAB_API QString formatAddress(const Address& address);

// "orvane://" and the formatted address: the text a host hands to others, so that
// whoever joins with it pins the host's certificate.
ORVANE_COLLAB_API QString shareAddress(const QString& host, std::uint16_t port, const QByteArray& fingerprint);

} // namespace orvane::collab
