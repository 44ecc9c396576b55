/*
 * Builds DER from the inside out: each encoder returns a finished element, and larger structures
 * are concatenations of such elements wrapped again by tlv(), which writes the tags and lengths.
 * pem() turns finished DER into text. Content is not checked against its tag.
 */
#include "identity/Der.h"

#include <algorithm>

#include <fmt/format.h>

#include "crypto/Wipe.h"

namespace orvane::collab::der {
namespace {

constexpr qsizetype kPemLine = 64;

} // namespace

QByteArray tlv(std::uint8_t tag, const QByteArray& content)
{
    QByteArray out;
    out.append(static_cast<char>(tag));
    const auto length = static_cast<std::uint64_t>(content.size());
    if (length < 0x80) {
        out.append(static_cast<char>(length));
    } else {
        QByteArray digits;
        // Stops at the highest non-zero byte, since DER wants the shortest length: 300 is 0x012C
        // and gives 82 01 2C.
        for (std::uint64_t rest = length; rest != 0; rest >>= 8) {
            digits.prepend(static_cast<char>(rest & 0xFF));
        }
        out.append(static_cast<char>(0x80 | digits.size()));
        out.append(digits);
    }
    out.append(content);
    return out;
}

QByteArray integer(QByteArray magnitude)
{
    // INTEGER is signed, so 00 00 7F shrinks to 7F but 00 80 keeps its zero; a lone 80 would read
    // as negative.
    while (magnitude.size() > 1 && magnitude[0] == '\0' && static_cast<std::uint8_t>(magnitude[1]) < 0x80) {
        magnitude.remove(0, 1);
    }
    if (magnitude.isEmpty()) {
        magnitude.append('\0');
    } else if (static_cast<std::uint8_t>(magnitude[0]) >= 0x80) {
        magnitude.prepend('\0');
    }
    return tlv(kInteger, magnitude);
}

QByteArray objectId(const QByteArray& encoded)
{
    return tlv(kObjectId, encoded);
}

QByteArray name(const QString& commonName)
{
    static const QByteArray kCommonName = objectId(QByteArray::fromHex("550403"));
    const QByteArray attribute = tlv(kSequence, kCommonName + tlv(kUtf8String, commonName.toUtf8()));
    return tlv(kSequence, tlv(kSet, attribute));
}

QByteArray time(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    // Readers take two-digit years from 50 as 19xx and the others as 20xx, so 2049 is written 49
    // and 2050 needs all four digits.
    const bool utcTime = date.year() >= 1950 && date.year() <= 2049;
    const int year = utcTime ? date.year() % 100 : date.year();
    const std::string text = fmt::format("{:0{}d}{:02d}{:02d}{:02d}{:02d}{:02d}Z", year, utcTime ? 2 : 4, date.month(),
                                         date.day(), clock.hour(), clock.minute(), clock.second());
    return tlv(utcTime ? kUtcTime : kGeneralizedTime, QByteArray::fromStdString(text));
}

QByteArray pem(const QByteArray& label, const QByteArray& der)
{
    // Built in one buffer, and the Base64 copy wiped: the DER may hold a private key.
    QByteArray base64 = der.toBase64();
    QByteArray out;
    // The markers' fixed text takes 32 bytes and a partial last line one more line feed, so 40 is
    // enough. Growing the buffer instead would leave copies of the key text in freed memory.
    out.reserve(base64.size() + base64.size() / kPemLine + 2 * label.size() + 40);
    out.append("-----BEGIN ").append(label).append("-----\n");
    for (qsizetype at = 0; at < base64.size(); at += kPemLine) {
        out.append(base64.constData() + at, std::min(kPemLine, base64.size() - at)).append('\n');
    }
    out.append("-----END ").append(label).append("-----\n");
    wipe(base64);
    return out;
}

} // namespace orvane::collab::der
