#pragma once

// Decoded images: 8-bit RGBA for textures and height maps, linear float RGB for
// image-based lighting. Every image returned here is 1 to 16384 pixels wide and high.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include <orvane/assets/Export.h>
#include <orvane/core/Error.h>

namespace orvane {

// width · height · 4 bytes (R, G, B, A), top row first, each row left to right.
struct ImageData {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// width · height · 3 linear floats (R, G, B), same pixel order as ImageData.
struct HdrImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> pixels;
};

// Decodes a PNG, JPEG, BMP, TGA or Radiance HDR file held in memory. Grey and RGB
// sources are expanded, missing alpha becomes 255; a Radiance image is tone-mapped
// to 8 bits. The size is checked from the header before any pixel is decoded.
ORVANE_ASSETS_API Result<ImageData> decodeImage(std::span<const std::uint8_t> bytes);

// Reads and decodes one image file; decode errors are prefixed with the file's name.
ORVANE_ASSETS_API Result<ImageData> loadImageFile(const std::filesystem::path& file);

// Reads and decodes one Radiance HDR file to linear floats.
ORVANE_ASSETS_API Result<HdrImage> loadHdrFile(const std::filesystem::path& file);

// By extension only, case-insensitive: .png, .jpg, .jpeg, .tga, .bmp.
ORVANE_ASSETS_API bool isImageFile(const std::filesystem::path& file);

// By extension only, case-insensitive: .hdr.
ORVANE_ASSETS_API bool isHdrFile(const std::filesystem::path& file);

} // namespace orvane
