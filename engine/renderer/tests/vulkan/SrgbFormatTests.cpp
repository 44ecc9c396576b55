/*
 * Checks that isSrgbFormat accepts the 8-bit RGBA and BGRA sRGB formats and rejects their UNORM
 * counterparts and a 16-bit float format.
 */
#include <orvane/rhi/SrgbFormat.h>

#include <gtest/gtest.h>

namespace orvane::rhi {
namespace {

TEST(RhiSrgbFormatTest, OnlyTheEightBitSrgbColourFormatsAreSrgb)
{
    EXPECT_TRUE(isSrgbFormat(VK_FORMAT_R8G8B8A8_SRGB));
    EXPECT_TRUE(isSrgbFormat(VK_FORMAT_B8G8R8A8_SRGB));
    EXPECT_FALSE(isSrgbFormat(VK_FORMAT_R8G8B8A8_UNORM));
    EXPECT_FALSE(isSrgbFormat(VK_FORMAT_B8G8R8A8_UNORM));
    EXPECT_FALSE(isSrgbFormat(VK_FORMAT_R16G16B16A16_SFLOAT));
}

} // namespace
} // namespace orvane::rhi
