#pragma once

// What the launcher's fuzz programs check of the values its readers return.

#include <algorithm>
#include <cstdlib>

#include <QByteArray>

namespace orvane::fuzz {

inline void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// A SHA-256 as launcher documents carry it: 64 lower-case hexadecimal digits.
inline bool isSha256Text(const QByteArray& text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace orvane::fuzz
