#pragma once

// Walks a Radiance file's pixel stream exactly as stb_image's decoder reads it,
// without decoding, to refuse two kinds of file before the decoder sees them:
// - A run length of zero, which the decoder takes as "copy nothing" before it
//   waits forever for the scanline to fill.
// - Data that ends before the last pixel: the decoder reads zeros (or, for plain
//   pixels, leftover memory) past the end and reports success.

#include <cstdint>
#include <span>

namespace orvane::detail {

enum class RadianceStream {
    Readable,   // no fault found (also every input the decoder refuses by its header)
    EndlessRun, // decoding would never finish
    Truncated,  // data ends before the last pixel
};

// The decoder's reason text for a file with an endless run.
inline constexpr const char* kRadianceRunFault = "corrupt run-length data";

RadianceStream checkRadianceStream(std::span<const std::uint8_t> bytes);

} // namespace orvane::detail
