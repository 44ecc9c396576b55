#pragma once

// stb_image's Radiance decoder takes a run length of zero as "copy nothing" and
// then waits forever for the scanline to fill. A file cut short inside its pixel
// data runs into that at once, because the decoder reads zeros past the end.
// radianceRunsTerminate walks the pixel stream exactly as the decoder reads it,
// without decoding, so such files can be refused before the decoder sees them.

#include <cstdint>
#include <span>

namespace orvane::detail {

// The decoder's reason text for a file that radianceRunsTerminate refuses.
inline constexpr const char* radianceRunFault = "corrupt run-length data";

// False when decoding this Radiance file would never finish. True for every file
// whose decoding ends, including those the decoder refuses for other reasons.
bool radianceRunsTerminate(std::span<const std::uint8_t> bytes);

} // namespace orvane::detail
