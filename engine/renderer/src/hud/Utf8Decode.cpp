/*
 * Decodes one code point per call, with the caller's offset as the only state carried between
 * calls.
 */
#include "hud/Utf8Decode.h"

#include <cstdint>

namespace orvane::render {

char32_t decodeUtf8(std::string_view text, std::size_t& offset)
{
    // Moves on before any check, so a loop over broken text still ends.
    const auto lead = static_cast<std::uint8_t>(text[offset++]);
    if (lead < 0x80) {
        return lead;
    }
    if (lead < 0xC0) {
        return kReplacementCharacter;
    }
    int continuations = 1;
    char32_t codePoint = lead & 0x1Fu;
    if (lead >= 0xF0) {
        continuations = 3;
        codePoint = lead & 0x07u;
    } else if (lead >= 0xE0) {
        continuations = 2;
        codePoint = lead & 0x0Fu;
    }
    // The bytes E2 82 AC start as 0x2, become 0x82 and end as 0x20AC.
    for (int i = 0; i < continuations; ++i) {
        if (offset >= text.size()) {
            return kReplacementCharacter;
        }
        const auto next = static_cast<std::uint8_t>(text[offset]);
        if ((next & 0xC0u) != 0x80u) {
            return kReplacementCharacter; // the breaking byte is decoded by the next call
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
        ++offset;
    }
    return codePoint;
}

} // namespace orvane::render
