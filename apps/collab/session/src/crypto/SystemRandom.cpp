/*
 * Fills a buffer of any length from Qt's system generator, 32 bytes at a time.
 */
#include "crypto/SystemRandom.h"

#include <algorithm>
#include <cstring>

#include <QRandomGenerator>

namespace orvane::collab {

void fillSystemRandom(std::uint8_t* out, std::size_t count)
{
    quint32 words[8];
    for (std::size_t at = 0; at < count; at += sizeof words) {
        const std::size_t piece = std::min(count - at, sizeof words);
        // A last piece of 5 bytes draws (5 + 3) / 4 = 2 words.
        QRandomGenerator::system()->fillRange(words, static_cast<qsizetype>((piece + 3) / 4));
        std::memcpy(out + at, words, piece);
    }
    std::memset(words, 0, sizeof words);
}

} // namespace orvane::collab
