#include <orvane/frame/SrgbFormat.h>

#include <cstddef>

#include <gtest/gtest.h>

namespace orvane::render {
namespace {

TEST(SrgbFormatTest, OnlyTheEightBitSrgbColourFormatsAreSrgb)
{
    // Exactly the three sRGB colour formats.
    for (std::size_t i = 0; i < std::size_t(gpu::Format::COUNT); ++i) {
        const auto format = gpu::Format(i);
        const bool srgb = format == gpu::Format::SRGBA8_UNORM || format == gpu::Format::SBGRA8_UNORM ||
                          format == gpu::Format::SBGRX8_UNORM;
        EXPECT_EQ(isSrgbFormat(format), srgb) << gpu::getFormatInfo(format).name;
    }
}

} // namespace
} // namespace orvane::render
