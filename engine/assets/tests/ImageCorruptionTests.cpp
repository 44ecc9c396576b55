// Damaged image files: cut short at every length, and with each byte inverted or
// cleared in turn. Whatever the decoders make of them, every call must finish,
// stay inside its buffers (checked when built with the sanitizers) and return
// either an error or a complete image.

#include <orvane/assets/Image.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <orvane/test/TempDir.h>

#include "ImageTestFiles.h"

namespace orvane {
namespace {

using test::ImageFormat;

struct Sample {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

std::vector<Sample> samples()
{
    constexpr int width = 16;
    constexpr int height = 9;
    const auto rgb = test::patternPixels(width, height, 3);
    const auto rgba = test::patternPixels(width, height, 4);
    std::vector<float> light;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        light.push_back(static_cast<float>(rgb[i]) / 16.0f);
    }
    return {
        {"png", test::encodeImage(ImageFormat::Png, width, height, 4, rgba)},
        {"jpeg", test::encodeImage(ImageFormat::Jpeg, width, height, 3, rgb)},
        {"bmp", test::encodeImage(ImageFormat::Bmp, width, height, 3, rgb)},
        {"bmp with alpha", test::encodeImage(ImageFormat::Bmp, width, height, 4, rgba)},
        {"tga with runs", test::encodeImage(ImageFormat::Tga, width, height, 4, rgba)},
        {"tga", test::encodePlainTga(width, height, 3, rgb)},
        {"hdr with runs", test::encodeHdr(width, height, light)},
        {"hdr", test::encodeHdr(4, height, std::span(light).first(4 * height * 3))},
    };
}

// Every cut-short and single-byte-damaged variant of a file.
std::vector<std::vector<std::uint8_t>> damagedVariants(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::vector<std::uint8_t>> variants;
    for (std::size_t length = 1; length < bytes.size(); ++length) {
        variants.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (const bool invert : {true, false}) {
            auto damaged = bytes;
            damaged[i] = invert ? static_cast<std::uint8_t>(~damaged[i]) : std::uint8_t{0};
            if (damaged[i] != bytes[i]) {
                variants.push_back(std::move(damaged));
            }
        }
    }
    return variants;
}

template <typename Image>
void expectErrorOrWholeImage(const Result<Image>& image, std::size_t channels)
{
    if (!image) {
        EXPECT_FALSE(image.error().message.empty());
        return;
    }
    EXPECT_GE(image->width, 1);
    EXPECT_LE(image->width, 16384);
    EXPECT_GE(image->height, 1);
    EXPECT_LE(image->height, 16384);
    EXPECT_EQ(image->pixels.size(),
              static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * channels);
}

TEST(DamagedImages, DecodeToAnErrorOrAWholeImage)
{
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.name);
        ASSERT_TRUE(decodeImage(sample.bytes).has_value());
        const auto variants = damagedVariants(sample.bytes);
        for (std::size_t i = 0; i < variants.size(); ++i) {
            SCOPED_TRACE("variant " + std::to_string(i));
            expectErrorOrWholeImage(decodeImage(variants[i]), 4);
        }
    }
}

TEST(DamagedImages, LoadAsHdrToAnErrorOrAWholeImage)
{
    test::TempDir dir;
    for (const Sample& sample : samples()) {
        if (!sample.name.starts_with("hdr")) {
            continue;
        }
        SCOPED_TRACE(sample.name);
        for (const auto& variant : damagedVariants(sample.bytes)) {
            std::ofstream(dir / "sky.hdr", std::ios::binary)
                .write(reinterpret_cast<const char*>(variant.data()), static_cast<std::streamsize>(variant.size()));
            expectErrorOrWholeImage(loadHdrFile(dir / "sky.hdr"), 3);
        }
    }
}

} // namespace
} // namespace orvane
