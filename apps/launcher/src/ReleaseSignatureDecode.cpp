/*
 * Turns hexadecimal or Base64 text into exactly the number of bytes asked for, or nothing.
 */
#include <orvane/launcher/ReleaseSignature.h>

#include <algorithm>

namespace orvane::launcher {
namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

std::optional<QByteArray> decodeBinary(const QString& text, std::int64_t byteCount)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || byteCount < 0) {
        return std::nullopt;
    }
    // Hexadecimal goes first, and only at the exact length. For 32 bytes that is 64 digits, while
    // Base64 takes 44 characters, so the two forms cannot be confused.
    if (trimmed.size() % 2 == 0 && trimmed.size() / 2 == byteCount &&
        std::all_of(trimmed.begin(), trimmed.end(), isHexDigit)) {
        return QByteArray::fromHex(trimmed.toLatin1());
    }
    // Characters outside Latin-1 become '?', which Base64 refuses like any stray byte.
    auto decoded = QByteArray::fromBase64Encoding(trimmed.toLatin1(),
                                                  QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Well-formed Base64 of another length is refused too, so callers need not check the size.
    if (!decoded || decoded.decoded.size() != byteCount) {
        return std::nullopt;
    }
    return std::move(decoded.decoded);
}

} // namespace orvane::launcher
