#pragma once

// Byte arrays for the cryptography tests, written as hexadecimal text.

#include <cstdint>
#include <vector>

#include <QByteArray>

namespace orvane::collab::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes hexBytes(const char* hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return Bytes(raw.begin(), raw.end());
}

inline Bytes textBytes(const char* text)
{
    return Bytes(text, text + std::char_traits<char>::length(text));
}

// 0x00, 0x01, … for `count` bytes starting at `first`.
inline Bytes sequence(std::uint8_t first, std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

} // namespace orvane::collab::test
