/*
 * Builds mip chains from RGBA bytes and checks level sizes, averaging and refused input. Each
 * level is made until both sides are 1, with the source itself as level 0. Colours are averaged
 * either as plain bytes or in linear light, chosen by the last argument, while alpha is averaged
 * as bytes in both cases.
 */
#include <orvane/frame/MipChain.h>

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::render {
namespace {

TEST(MipChainTest, LevelsHalveEachSideDownToOneByOne)
{
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        // Halving rounds down and stops at 1 for each side on its own: 5 × 3 gives 2 × 1, then 1 ×
        // 1.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> levels;
    };
    const Case cases[] = {
        {1, 1, {{1, 1}}},
        {4, 4, {{4, 4}, {2, 2}, {1, 1}}},
        {5, 3, {{5, 3}, {2, 1}, {1, 1}}},
        {1, 6, {{1, 6}, {1, 3}, {1, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        std::vector<std::uint8_t> pixels(c.width * c.height * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<std::uint8_t>(i * 7);
        }
        const auto chain = buildMipChain(pixels, c.width, c.height, false);
        ASSERT_EQ(chain.size(), c.levels.size());
        EXPECT_EQ(chain[0], pixels);
        for (std::size_t level = 0; level < chain.size(); ++level) {
            // Four bytes per texel: the 5 × 3 chain has levels of 60, 8 and 4 bytes.
            EXPECT_EQ(chain[level].size(), c.levels[level].first * c.levels[level].second * 4) << "level " << level;
        }
    }
}

// One 2 × 2 block: opaque black, opaque white, transparent black, transparent white.
const std::vector<std::uint8_t> kBlock = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 0};

TEST(MipChainTest, AveragesBytesOrLinearLightAndAlwaysAlphaAsBytes)
{
    const auto plain = buildMipChain(kBlock, 2, 2, false);
    ASSERT_EQ(plain.size(), 2u);
    // Two of the four values are 255 in each channel: 510 / 4 = 127.5, rounded up to 128.
    EXPECT_EQ(plain[1], (std::vector<std::uint8_t>{128, 128, 128, 128}));

    // A linear mean of 0.5 encodes to 188; alpha is never decoded.
    const auto srgb = buildMipChain(kBlock, 2, 2, true);
    ASSERT_EQ(srgb.size(), 2u);
    EXPECT_EQ(srgb[1], (std::vector<std::uint8_t>{188, 188, 188, 128}));
}

TEST(MipChainTest, OddSidesRepeatTheirLastTexel)
{
    // 3 × 1 grey ramp, one channel shown: 10, 20, 200 → (10+20+10+20+2)/4 = 15.
    const std::vector<std::uint8_t> row = {10, 10, 10, 10, 20, 20, 20, 20, 200, 200, 200, 200};
    // The single row is counted twice in place of a second one. The new width is 1, so only the
    // first two columns are read and the 200 does not affect the result.
    const auto chain = buildMipChain(row, 3, 1, false);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[1], (std::vector<std::uint8_t>{15, 15, 15, 15}));

    // Dark sRGB values take the linear segment both ways: 10 stays 10.
    const std::vector<std::uint8_t> dark(2 * 2 * 4, 10);
    // 10 / 255 is about 0.039, below the sRGB decoding limit of 0.04045; divided by 12.92 it is
    // about 0.0030, below the encoding limit of 0.0031308.
    EXPECT_EQ(buildMipChain(dark, 2, 2, true)[1], std::vector<std::uint8_t>(4, 10));
}

TEST(MipChainTest, RefusesEmptySidesAndMismatchedData)
{
    const std::vector<std::uint8_t> pixels(16);
    EXPECT_THROW(buildMipChain(pixels, 0, 4, false), std::invalid_argument);
    // 2 × 3 texels need 24 bytes, and only 16 are given.
    EXPECT_THROW(buildMipChain(pixels, 2, 3, false), std::invalid_argument);
    // 2^31 × 2^31 × 4 is 2^64, which wraps to 0 in 64 bits; such sides must be refused as well.
    EXPECT_THROW(buildMipChain(pixels, 0x80000000u, 0x80000000u, false), std::invalid_argument);
}

} // namespace
} // namespace orvane::render
