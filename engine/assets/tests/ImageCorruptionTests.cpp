// Damaged image files: cut short at every length, and with each byte inverted or
// cleared in turn. Whatever the decoders make of them, every call must finish,
// stay inside its buffers (checked when built with the sanitizers) and return
// either an error or a complete image.

#include <orvane/assets/Image.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <orvane/test/TempDir.h>

#include "ImageTestFiles.h"

namespace orvane {
namespace {

using test::ImageFormat;

// The name is more than a label: LoadAsHdrToAnErrorOrAWholeImage picks its inputs by the prefix
// "hdr", so renaming a Radiance sample drops it from that test without a failure.
struct Sample {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

std::vector<Sample> samples()
{
    // Sixteen pixels is wide enough for run-length coded Radiance rows, which need at least 8; the
    // plain "hdr" sample uses 4 and takes the first 4 * 9 * 3 = 108 of the 432 floats. Larger
    // images cost run time, since a file of n bytes gives up to 3n - 1 variants to decode.
    constexpr int kWidth = 16;
    constexpr int kHeight = 9;
    const auto rgb = test::patternPixels(kWidth, kHeight, 3);
    const auto rgba = test::patternPixels(kWidth, kHeight, 4);
    std::vector<float> light;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        light.push_back(static_cast<float>(rgb[i]) / 16.0f);
    }
    return {
        {"png", test::encodeImage(ImageFormat::Png, kWidth, kHeight, 4, rgba)},
        {"jpeg", test::encodeImage(ImageFormat::Jpeg, kWidth, kHeight, 3, rgb)},
        {"bmp", test::encodeImage(ImageFormat::Bmp, kWidth, kHeight, 3, rgb)},
        {"bmp with alpha", test::encodeImage(ImageFormat::Bmp, kWidth, kHeight, 4, rgba)},
        {"tga with runs", test::encodeImage(ImageFormat::Tga, kWidth, kHeight, 4, rgba)},
        {"tga", test::encodePlainTga(kWidth, kHeight, 3, rgb)},
        {"hdr with runs", test::encodeHdr(kWidth, kHeight, light)},
        {"hdr", test::encodeHdr(4, kHeight, std::span(light).first(4 * kHeight * 3))},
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
            // Clearing a byte that is already zero would give back the undamaged file, so that
            // copy is dropped. A byte 0x12 yields 0xED and 0x00, while a byte 0x00 yields only
            // 0xFF.
            if (damaged[i] != bytes[i]) {
                variants.push_back(std::move(damaged));
            }
        }
    }
    return variants;
}

// Serves both loaders: pixels.size() counts elements, so channels is 4 for the bytes of
// decodeImage and 3 for the floats of loadHdrFile. The size must match exactly, so a buffer with
// rows left out fails.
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
        // The undamaged file has to decode first. Otherwise a broken encoder would let the
        // variants pass as errors.
        ASSERT_TRUE(decodeImage(sample.bytes).has_value());
        const auto variants = damagedVariants(sample.bytes);
        for (std::size_t i = 0; i < variants.size(); ++i) {
            // The index leads back to the damage: for a file of n bytes, variants 0 to n - 2 are
            // the cuts, variant i holding i + 1 bytes, and changed bytes follow from n - 1 on,
            // inverted before cleared.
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
            // The temporary stream is destroyed at the end of this statement, which closes the
            // file before loadHdrFile opens it. Opening also empties the file, so a short variant
            // keeps no tail of the previous one.
            std::ofstream(dir / "sky.hdr", std::ios::binary)
                .write(reinterpret_cast<const char*>(variant.data()), static_cast<std::streamsize>(variant.size()));
            expectErrorOrWholeImage(loadHdrFile(dir / "sky.hdr"), 3);
        }
    }
}

std::vector<std::uint8_t> withoutLast(std::vector<std::uint8_t> bytes, std::size_t count)
{
    // count must not exceed the size, since the unsigned subtraction would wrap.
    bytes.resize(bytes.size() - count);
    return bytes;
}

std::vector<std::uint8_t> concat(std::vector<std::uint8_t> bytes, std::initializer_list<std::uint8_t> tail)
{
    bytes.insert(bytes.end(), tail);
    return bytes;
}

// A 2 x 1 TGA with a colour map of two 24-bit entries (red, green).
std::vector<std::uint8_t> colourMappedTga()
{
    // 18 header bytes, then the map as blue, green, red triples, then the indices 0 and 1.
    // Dropping the last byte therefore removes one pixel's index and nothing else.
    return {0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20, 0, 0, 255, 0, 255, 0, 0, 1};
}

// The JPEG with its frame's height and width raised to 16384: the scan still holds
// the data of the small image only.
std::vector<std::uint8_t> withFrameClaiming16384(std::vector<std::uint8_t> jpeg)
{
    const std::uint8_t frameMarker[] = {0xFF, 0xC0};
    const auto frame = std::search(jpeg.begin(), jpeg.end(), std::begin(frameMarker), std::end(frameMarker));
    EXPECT_NE(frame, jpeg.end());
    // Marker, length (2), precision (1), then height and width, big-endian.
    std::fill(frame + 5, frame + 9, std::uint8_t{0});
    // 0x4000 is 16384; the low bytes were cleared above, so nothing of the small image's height 9
    // and width 16 stays behind.
    frame[5] = 0x40;
    frame[7] = 0x40;
    return jpeg;
}

// The PNG with its first data chunk's length raised to 500 MB.
std::vector<std::uint8_t> withDataChunkClaiming500MB(std::vector<std::uint8_t> png)
{
    const std::uint8_t dataType[] = {'I', 'D', 'A', 'T'};
    const auto chunk = std::search(png.begin(), png.end(), std::begin(dataType), std::end(dataType));
    EXPECT_NE(chunk, png.end());
    const std::uint8_t length[] = {0x1F, 0x40, 0x00, 0x00};
    // A PNG chunk stores its length big-endian in the 4 bytes before its type; 0x1F400000 is
    // 524288000, or 500 * 1024 * 1024.
    std::copy(std::begin(length), std::end(length), chunk - 4);
    return png;
}

// ru_maxrss is the highest resident size so far, in kilobytes on Linux. It never falls, so two
// readings differ only by growth past the earlier peak.
long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The decoders read zeros past the end of the data and report success, after
// allocating the whole image the header claims. Files shorter than their format
// requires are refused before that.
TEST(TruncatedImages, AreRefusedBeforeTheImageIsAllocated)
{
    constexpr int kWidth = 16;
    constexpr int kHeight = 9;
    const auto rgb = test::patternPixels(kWidth, kHeight, 3);
    const auto rgba = test::patternPixels(kWidth, kHeight, 4);
    std::vector<float> light(rgb.begin(), rgb.end());
    const auto png = test::encodeImage(ImageFormat::Png, kWidth, kHeight, 4, rgba);
    const auto jpeg = test::encodeImage(ImageFormat::Jpeg, kWidth, kHeight, 3, rgb);

    const Sample whole[] = {
        {"png", png},
        {"tga", test::encodePlainTga(kWidth, kHeight, 3, rgb)},
        {"tga with runs", test::encodeImage(ImageFormat::Tga, kWidth, kHeight, 4, rgba)},
        {"colour-mapped tga", colourMappedTga()},
        {"bmp", test::encodeImage(ImageFormat::Bmp, kWidth, kHeight, 3, rgb)},
        {"jpeg", jpeg},
        {"hdr", test::encodeHdr(4, kHeight, std::span(light).first(4 * kHeight * 3))},
        {"hdr with runs", test::encodeHdr(kWidth, kHeight, light)},
    };
    // The first header alone claims 15104 * 13948 pixels, about 843 MB as RGBA, against the 64 MB
    // of growth allowed below.
    std::vector<Sample> truncated = {
        {"tga header of 15104x13948 in 21 bytes", concat(test::imageHeader(ImageFormat::Tga, 15104, 13948), {1, 2, 3})},
        {"bmp header of 4000x4000", test::imageHeader(ImageFormat::Bmp, 4000, 4000)},
        {"jpeg frame of 16384x16384 without a scan",
         concat(test::imageHeader(ImageFormat::Jpeg, 16384, 16384), {0xFF, 0xD9})},
        {"jpeg frame of 16384x16384 with a small scan", withFrameClaiming16384(jpeg)},
        {"jpeg cut inside its scan", withoutLast(jpeg, jpeg.size() / 3)},
        {"png data chunk claiming 500 MB", withDataChunkClaiming500MB(png)},
    };
    for (const Sample& sample : whole) {
        SCOPED_TRACE(sample.name);
        const auto image = decodeImage(sample.bytes);
        ASSERT_TRUE(image.has_value()) << image.error().message;
        // The same file decoded whole just above, so the missing byte is the only reason for a
        // refusal.
        truncated.push_back({sample.name + " without its last byte", withoutLast(sample.bytes, 1)});
    }

    // Read after the whole files were decoded, so that their memory is already part of the peak.
    const long peakBefore = peakResidentKilobytes();
    for (const Sample& sample : truncated) {
        SCOPED_TRACE(sample.name);
        const auto image = decodeImage(sample.bytes);
        if (image) {
            ADD_FAILURE() << "decoded to " << image->width << "x" << image->height;
            continue;
        }
        EXPECT_EQ(image.error().message, "image decode failed (truncated file)");
    }
    EXPECT_LT(peakResidentKilobytes() - peakBefore, 64 * 1024) << "the decoder allocated the claimed image";
}

} // namespace
} // namespace orvane
