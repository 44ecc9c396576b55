/*
 * Builds test skies from a colour function, either directly in memory or as a Radiance file that
 * the real loader can read. Both routes call the function row by row from the top and left to
 * right, so the same function describes the same picture in each.
 */
#pragma once

// Radiance HDR files for the environment tests: uncompressed RGBE texels under the
// standard header, made from a function of the texel position.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <glm/vec3.hpp>

#include <orvane/assets/Image.h>
#include <orvane/test/Files.h>

namespace orvane::render::test {

using TexelColour = std::function<glm::vec3(std::uint32_t x, std::uint32_t y)>;

inline HdrImage makeHdrImage(std::uint32_t width, std::uint32_t height, const TexelColour& colour)
{
    HdrImage image;
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const glm::vec3 c = colour(x, y);
            image.pixels.insert(image.pixels.end(), {c.r, c.g, c.b});
        }
    }
    return image;
}

inline void writeHdrFile(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height,
                         const TexelColour& colour)
{
    std::string bytes =
        "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " + std::to_string(width) + "\n";
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const glm::vec3 c = colour(x, y);
            const float largest = std::fmax(c.r, std::fmax(c.g, c.b));
            // Black has no usable exponent and would divide by zero below; four zero bytes stand
            // for it in this format.
            if (largest < 1e-32f) {
                bytes.append(4, '\0');
                continue;
            }
            // The largest channel lands in 128 to 255 and the others share its exponent. For (2,
            // 1, 0.5) `frexp` gives 0.5 and exponent 2, so the scale is 64 and the bytes are 128,
            // 64, 32 and 130. Channels must not be negative, as they are converted to unsigned
            // bytes.
            int exponent = 0;
            const float scale = std::frexp(largest, &exponent) * 256.0f / largest;
            bytes.push_back(static_cast<char>(static_cast<std::uint8_t>(c.r * scale)));
            bytes.push_back(static_cast<char>(static_cast<std::uint8_t>(c.g * scale)));
            bytes.push_back(static_cast<char>(static_cast<std::uint8_t>(c.b * scale)));
            bytes.push_back(static_cast<char>(static_cast<std::uint8_t>(exponent + 128)));
        }
    }
    orvane::test::writeFileBytes(file, bytes);
}

// The colour is captured by value, so the returned function stays valid after this call.
inline TexelColour uniformColour(glm::vec3 colour)
{
    return [colour](std::uint32_t, std::uint32_t) { return colour; };
}

} // namespace orvane::render::test
