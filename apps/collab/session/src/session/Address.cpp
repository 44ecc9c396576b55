/*
 * Turns typed or pasted text into a host, a port and an optional certificate fingerprint, and
 * writes such an address back as text. parseAddress peels the input from the outside in: scheme,
 * fingerprint after '#', trailing slashes, then host and port. A malformed part makes it return
 * nothing rather than a partial address.
 */
#include <orvane/collab/Address.h>

namespace orvane::collab {
namespace {

constexpr qsizetype kFingerprintLength = 64;

// A decimal port from 1 to 65535; nothing for anything else (signs, spaces, other
// digits, overflow).
std::optional<std::uint16_t> parsePort(QStringView text)
{
    unsigned value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c.unicode() - u'0');
        // Tested after each digit, so value never exceeds 655359 and cannot overflow; 70000 is
        // refused at its fifth digit.
        if (value > 65535) {
            return std::nullopt;
        }
    }
    if (value == 0) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<QByteArray> parseFingerprint(const QString& text)
{
    QByteArray digits = text.toLatin1().toLower();
    digits.replace(':', QByteArray()).replace(' ', QByteArray());
    // fromHex skips characters that are not hex digits, so decoding and encoding again gives a
    // different text if there were any.
    if (digits.size() != kFingerprintLength || QByteArray::fromHex(digits).toHex() != digits) {
        return std::nullopt;
    }
    return digits;
}

} // namespace

std::optional<Address> parseAddress(const QString& input)
{
    QString text = input.trimmed();
    for (const QLatin1StringView scheme : {QLatin1StringView("orvane://"), QLatin1StringView("tcp://")}) {
        if (text.startsWith(scheme, Qt::CaseInsensitive)) {
            text.remove(0, scheme.size());
        }
    }

    Address address;
    const qsizetype hash = text.indexOf(u'#');
    if (hash >= 0) {
        auto fingerprint = parseFingerprint(text.mid(hash + 1));
        if (!fingerprint) {
            return std::nullopt;
        }
        address.fingerprint = std::move(*fingerprint);
        text.truncate(hash);
    }
    while (text.endsWith(u'/')) {
        text.chop(1);
    }
    if (text.isEmpty() || text.contains(u' ')) {
        return std::nullopt;
    }

    // A view into text, which must not change until the port is parsed.
    QStringView portText;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0) {
            return std::nullopt;
        }
        address.host = text.mid(1, close - 1);
        const QStringView rest = QStringView(text).mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':')) {
                return std::nullopt;
            }
            portText = rest.mid(1);
        }
    } else if (text.count(u':') == 1) {
        const qsizetype colon = text.indexOf(u':');
        address.host = text.left(colon);
        portText = QStringView(text).mid(colon + 1);
    } else {
        // No colon, or several as in the bare IPv6 address ::1: all of it is the host and the port
        // keeps its default.
        address.host = text;
    }
    if (address.host.isEmpty()) {
        return std::nullopt;
    }
    if (!portText.isEmpty()) {
        const auto port = parsePort(portText);
        if (!port) {
            return std::nullopt;
        }
        address.port = *port;
    }
    return address;
}

QString formatAddress(const Address& address)
{
    // Without brackets the port would read as part of an IPv6 host: ::1 with port 7000 becomes
    // [::1]:7000.
    QString text = address.host.contains(u':') ? u'[' + address.host + u']' : address.host;
    text += u':' + QString::number(address.port);
    if (!address.fingerprint.isEmpty()) {
        text += u'#' + QString::fromLatin1(address.fingerprint);
    }
    return text;
}

QString shareAddress(const QString& host, std::uint16_t port, const QByteArray& fingerprint)
{
    return QStringLiteral("orvane://") + formatAddress(Address{host, port, fingerprint});
}

} // namespace orvane::collab
