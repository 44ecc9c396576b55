#pragma once

// UTF-8 decoding for HUD text, which comes from game scripts and is taken as it is:
// every byte sequence decodes to some code point, never an error.
//
// A byte below 0x80 is itself. A lead byte 0xF0 and above takes three continuation
// bytes and its low 3 bits, 0xE0..0xEF two and its low 4 bits, 0xC0..0xDF one and its
// low 5 bits; a stray continuation byte (0x80..0xBF) is U+FFFD. Each continuation
// byte (10xxxxxx) adds its low 6 bits. When the text ends or a byte of another form
// comes before the sequence is complete, the result is U+FFFD and that byte is left
// for the next call. Overlong forms and values above U+10FFFF are not rejected.

#include <cstddef>
#include <string_view>

#include <orvane/renderer/Export.h>

namespace orvane::render {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point at `offset` (< text.size()); moves `offset` past the bytes it took,
// at least one.
ORVANE_RENDERER_API char32_t decodeUtf8(std::string_view text, std::size_t& offset);

} // namespace orvane::render
