#pragma once

// Image files built in memory for the image tests: real files written by
// stb_image_write, and bare headers that only claim a size.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvane::test {

enum class ImageFormat { Png, Jpeg, Bmp, Tga, Hdr };

std::string_view formatName(ImageFormat format);

// Pixels with `channels` bytes each (1 grey, 2 grey + alpha, 3 RGB, 4 RGBA), top row
// first, every pixel different from its neighbours.
std::vector<std::uint8_t> patternPixels(int width, int height, int channels);

// A complete file; Hdr takes the bytes as values in 0 … 1 (only 3 channels).
std::vector<std::uint8_t> encodeImage(ImageFormat format, int width, int height, int channels,
                                      std::span<const std::uint8_t> pixels);

// A TGA file without run-length coding (encodeImage codes runs).
std::vector<std::uint8_t> encodePlainTga(int width, int height, int channels, std::span<const std::uint8_t> pixels);

// A Radiance file of linear RGB floats; run-length coded when 8 … 32767 pixels wide.
std::vector<std::uint8_t> encodeHdr(int width, int height, std::span<const float> rgb);

// Only the header of a file of this size: no pixel data follows.
std::vector<std::uint8_t> imageHeader(ImageFormat format, int width, int height);

std::vector<std::uint8_t> bytesOf(std::string_view text);

} // namespace orvane::test
