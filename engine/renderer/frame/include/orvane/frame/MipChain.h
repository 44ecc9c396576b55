#pragma once

// CPU mip chains for 8-bit RGBA textures. With `srgb` the colour channels are
// averaged in linear light (decoded through a table, encoded again per texel) and
// alpha stays linear. Stateless apart from the decoding table, which is filled once
// in a thread-safe way, so it may run on any thread.

#include <cstdint>
#include <span>
#include <vector>

#include <orvane/frame/Export.h>

namespace orvane::render {

// Level 0 is a copy of the input (width · height · 4 bytes, rows top to bottom);
// each further level halves both sides, rounding down but never below 1, down to
// 1 × 1. An odd side repeats its last texel. Throws std::invalid_argument when a
// side is 0 or the input does not hold exactly width · height · 4 bytes.
ORVANE_FRAME_API std::vector<std::vector<std::uint8_t>>
buildMipChain(std::span<const std::uint8_t> rgba8, std::uint32_t width, std::uint32_t height, bool srgb);

} // namespace orvane::render
