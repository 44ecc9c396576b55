#pragma once

// One frame read back from an off-screen capture: sRGB-encoded RGBA, 8 bits a
// channel, rows top to bottom without padding (width × height × 4 bytes). A plain
// value owned by the caller.

#include <cstdint>
#include <vector>

namespace orvane::render {

struct CapturedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

} // namespace orvane::render
