/*
 * Builds the mip levels of an RGBA8 image on the CPU, from the full image down to 1 x 1.
 * buildMipChain checks the input and calls halve() repeatedly, each level made from the one
 * before. With `srgb` set, colours are averaged as linear light through a decoding table and
 * encoded again.
 */
#include <orvane/frame/MipChain.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace orvane::render {
namespace {

// A byte has just 256 values, so the costly power is computed once for each and looked up per
// texel afterwards.
const std::array<float, 256>& srgbToLinearTable()
{
    static const std::array<float, 256> kTable = [] {
        std::array<float, 256> values{};
        for (int i = 0; i < 256; ++i) {
            const float c = static_cast<float>(i) / 255.0f;
            values[i] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        }
        return values;
    }();
    return kTable;
}

// Rounds to the nearest byte: 0.5 encodes to about 187.5 and gives 188.
std::uint8_t encodeSrgb(float linear)
{
    const float v = std::clamp(linear, 0.0f, 1.0f);
    const float encoded = v <= 0.0031308f ? v * 12.92f * 255.0f : (std::pow(v, 1.0f / 2.4f) * 1.055f - 0.055f) * 255.0f;
    return static_cast<std::uint8_t>(std::lround(encoded));
}

// Borrows its texels: the vector behind them must outlive the halve() call.
struct Level {
    std::uint32_t width;
    std::uint32_t height;
    const std::uint8_t* texels;
};

std::vector<std::uint8_t> halve(const Level& source, std::uint32_t width, std::uint32_t height, bool srgb)
{
    const auto& decode = srgbToLinearTable();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
        return source.texels + (static_cast<std::size_t>(y) * source.width + x) * 4;
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        // The clamp serves a side that is already 1. Halving 4 x 1 gives 2 x 1, where row 1
        // becomes row 0, so the same row counts twice and the average stays right.
        const std::uint32_t y0 = std::min(2 * y, source.height - 1);
        const std::uint32_t y1 = std::min(2 * y + 1, source.height - 1);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t x0 = std::min(2 * x, source.width - 1);
            const std::uint32_t x1 = std::min(2 * x + 1, source.width - 1);
            const std::uint8_t* texels[4] = {at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1)};
            std::uint8_t* target = out.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c) {
                // Two black and two white texels average to 0.5 in linear light and become 188,
                // where averaging the bytes would give 128 and darken the image. Alpha is not sRGB
                // encoded and takes the plain average.
                if (srgb && c < 3) {
                    float sum = 0.0f;
                    for (const std::uint8_t* texel : texels) {
                        sum += decode[texel[c]];
                    }
                    target[c] = encodeSrgb(sum * 0.25f);
                } else {
                    const unsigned sum = texels[0][c] + texels[1][c] + texels[2][c] + texels[3][c];
                    // Adding 2 rounds to nearest: a sum of 7 gives 2, where plain division would
                    // give 1.
                    target[c] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
            }
        }
    }
    return out;
}

} // namespace

std::vector<std::vector<std::uint8_t>> buildMipChain(std::span<const std::uint8_t> rgba8, std::uint32_t width,
                                                     std::uint32_t height, bool srgb)
{
    if (width == 0 || height == 0) {
        throw std::invalid_argument("buildMipChain: an image side is 0");
    }
    const std::uint64_t rowBytes = 4ull * width;
    // Checked by division, because width x height x 4 can exceed 64 bits for huge sides.
    if (rgba8.size() % rowBytes != 0 || rgba8.size() / rowBytes != height) {
        throw std::invalid_argument("buildMipChain: the pixel data does not match width x height x 4 bytes");
    }
    std::vector<std::vector<std::uint8_t>> levels;
    levels.emplace_back(rgba8.begin(), rgba8.end());
    std::uint32_t w = width;
    std::uint32_t h = height;
    // Goes on until both sides are 1, with the shorter one held at 1: 8 x 2 gives 4 x 1, 2 x 1 and
    // 1 x 1, four levels with the original.
    while (w > 1 || h > 1) {
        const std::uint32_t nextWidth = std::max(w / 2, 1u);
        const std::uint32_t nextHeight = std::max(h / 2, 1u);
        auto next = halve(Level{w, h, levels.back().data()}, nextWidth, nextHeight, srgb);
        levels.push_back(std::move(next));
        w = nextWidth;
        h = nextHeight;
    }
    return levels;
}

} // namespace orvane::render
