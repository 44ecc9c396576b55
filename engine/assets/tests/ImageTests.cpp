/*
 * Checks the image loaders from the outside: bytes go in, and the tests look at the size, pixels
 * or error text that comes back. Tests of decodeImage pass the bytes straight from memory, while
 * those of loadImageFile and loadHdrFile first write them into a TempDir with writeBytes and then
 * pass the path. Error texts are compared in full, apart from one prefix check, because the
 * wording shows which stage refused the data; rewording a message in the loaders means changing it
 * here too.
 */
#include <orvane/assets/Image.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <orvane/core/FileSystem.h>
#include <orvane/test/TempDir.h>

#include "ImageTestFiles.h"

namespace orvane {
namespace {

using test::ImageFormat;

void writeBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    // The stream is a temporary, so the file is closed when this statement ends and can be read
    // back at once. Its folder must already exist, since opening a file does not create one.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The RGBA a source pixel of 1 to 4 channels must decode to.
std::vector<std::uint8_t> expectedRgba(std::span<const std::uint8_t> source, int channels)
{
    std::vector<std::uint8_t> rgba;
    // source must hold whole pixels, because each step reads channels bytes. Grey is copied to
    // three channels and missing alpha becomes 255: {20, 109} with 2 channels gives {20, 20, 20,
    // 109}.
    for (std::size_t i = 0; i < source.size(); i += static_cast<std::size_t>(channels)) {
        const std::uint8_t* p = &source[i];
        switch (channels) {
        case 1:
            rgba.insert(rgba.end(), {p[0], p[0], p[0], 255});
            break;
        case 2:
            rgba.insert(rgba.end(), {p[0], p[0], p[0], p[1]});
            break;
        case 3:
            rgba.insert(rgba.end(), {p[0], p[1], p[2], 255});
            break;
        default:
            rgba.insert(rgba.end(), {p[0], p[1], p[2], p[3]});
            break;
        }
    }
    return rgba;
}

// A gentle gradient, which lossy coding keeps close.
std::vector<std::uint8_t> smoothPixels(int width, int height, int channels)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // For the largest case used below, 5 x 3 with 3 channels, the top value is 100 +
                // 16 + 6 + 20 = 142, so nothing wraps at 256 and no sharp edge appears.
                pixels.push_back(static_cast<std::uint8_t>(100 + 4 * x + 3 * y + 10 * c));
            }
        }
    }
    return pixels;
}

TEST(DecodeImage, ExpandsEveryFormatToRgbaTopRowFirst)
{
    struct Case {
        ImageFormat format;
        int channels;
        int tolerance; // JPEG is lossy
    };
    const Case cases[] = {
        {ImageFormat::Png, 1, 0}, {ImageFormat::Png, 2, 0},  {ImageFormat::Png, 3, 0},  {ImageFormat::Png, 4, 0},
        {ImageFormat::Bmp, 3, 0}, {ImageFormat::Bmp, 4, 0},  {ImageFormat::Tga, 1, 0},  {ImageFormat::Tga, 3, 0},
        {ImageFormat::Tga, 4, 0}, {ImageFormat::Jpeg, 1, 8}, {ImageFormat::Jpeg, 3, 8},
    };
    constexpr int kWidth = 5;
    constexpr int kHeight = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(test::formatName(c.format)) + " with " + std::to_string(c.channels) + " channels");
        // JPEG gets the gradient because patternPixels steps by 37 or more and wraps at 256, sharp
        // changes that a lossy coder blurs.
        const auto pixels = c.format == ImageFormat::Jpeg ? smoothPixels(kWidth, kHeight, c.channels)
                                                          : test::patternPixels(kWidth, kHeight, c.channels);
        const auto image = decodeImage(test::encodeImage(c.format, kWidth, kHeight, c.channels, pixels));
        ASSERT_TRUE(image.has_value()) << image.error().message;
        EXPECT_EQ(image->width, kWidth);
        EXPECT_EQ(image->height, kHeight);
        const auto expected = expectedRgba(pixels, c.channels);
        ASSERT_EQ(image->pixels.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_LE(std::abs(image->pixels[i] - expected[i]), c.tolerance) << "byte " << i;
        }
        // The tolerance for JPEG would let red, green and blue drift apart; a grey source has to
        // come out as exact grey.
        if (c.channels == 1) {
            for (std::size_t i = 0; i < expected.size(); i += 4) {
                EXPECT_EQ(image->pixels[i], image->pixels[i + 1]);
                EXPECT_EQ(image->pixels[i], image->pixels[i + 2]);
            }
        }
    }
}

TEST(DecodeImage, ConvertsRadianceToEightBits)
{
    // 0 and 1 stay at the ends of the range under any gamma curve, so the expected bytes do not
    // depend on the one in use; 4.0 shows that brighter light is clamped to 255.
    const std::vector<float> rgb = {0.0f, 1.0f, 4.0f, 1.0f, 1.0f, 1.0f};
    const auto image = decodeImage(test::encodeHdr(2, 1, rgb));
    ASSERT_TRUE(image.has_value()) << image.error().message;
    EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{0, 255, 255, 255, 255, 255, 255, 255}));
}

TEST(DecodeImage, AcceptsSidesUpToTheLimit)
{
    const ImageFormat formats[] = {ImageFormat::Png, ImageFormat::Bmp, ImageFormat::Tga, ImageFormat::Jpeg};
    for (ImageFormat format : formats) {
        for (const auto& [width, height] : {std::pair{16384, 1}, std::pair{1, 16384}}) {
            SCOPED_TRACE(std::string(test::formatName(format)) + " " + std::to_string(width) + "x" +
                         std::to_string(height));
            const std::vector<std::uint8_t> grey(16384, 200);
            const auto image = decodeImage(test::encodeImage(format, width, height, 1, grey));
            ASSERT_TRUE(image.has_value()) << image.error().message;
            EXPECT_EQ(image->width, width);
            EXPECT_EQ(image->height, height);
            EXPECT_EQ(image->pixels.size(), 16384u * 4);
        }
    }
}

// Bare headers: a decoder run on them would fail differently (or, for BMP and
// Radiance, succeed on zero bytes), so the size message shows the header was
// refused before decoding.
TEST(DecodeImage, RefusesSizesOutsideTheLimitFromTheHeader)
{
    const ImageFormat formats[] = {ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Bmp, ImageFormat::Tga,
                                   ImageFormat::Hdr};
    for (ImageFormat format : formats) {
        // 16385 is one past the limit, tried on each axis in turn; the last pair fails by its
        // width alone, as its height is within range.
        for (const auto& [width, height] : {std::pair{16385, 1}, std::pair{1, 16385}, std::pair{16385, 16000}}) {
            SCOPED_TRACE(std::string(test::formatName(format)) + " " + std::to_string(width) + "x" +
                         std::to_string(height));
            const auto image = decodeImage(test::imageHeader(format, width, height));
            ASSERT_FALSE(image.has_value());
            EXPECT_EQ(image.error().message, fmt::format("image size {}x{} is out of range", width, height));
        }
    }
    const auto zeroRows = decodeImage(test::imageHeader(ImageFormat::Hdr, 4, 0));
    ASSERT_FALSE(zeroRows.has_value());
    EXPECT_EQ(zeroRows.error().message, "image size 4x0 is out of range");
}

TEST(DecodeImage, HeaderAtTheLimitPassesOnToTheDecoder)
{
    // The size check lets exactly 16384 through, and the decoder then fails because no pixel data
    // follows. Only the start of the message is compared, since the part in brackets is the
    // decoder's reason.
    const auto image = decodeImage(test::imageHeader(ImageFormat::Png, 16384, 16384));
    ASSERT_FALSE(image.has_value());
    EXPECT_TRUE(image.error().message.starts_with("image decode failed (")) << image.error().message;
}

TEST(DecodeImage, RefusesFormatsThatAreNotBuiltIn)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The gif and psd literals contain zero bytes, where a plain const char* conversion would
    // stop: psd would shrink to 4 of its 26 bytes. The explicit lengths keep them whole.
    const Case cases[] = {
        {"gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00"
                            "\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                            43)},
        {"pnm", std::string("P6\n1 1\n255\n\x10\x20\x30", 14)},
        {"psd", std::string("8BPS\x00\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x01\x00\x00\x00\x01\x00\x08"
                            "\x00\x03",
                            26)},
        {"text", "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = decodeImage(test::bytesOf(c.bytes));
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().message, "unsupported or corrupt image (unknown image type)");
    }
}

// The decoder has room for 256 codes per Huffman table and would write past it.
TEST(DecodeImage, RefusesHuffmanTablesLargerThanTheDecoderHolds)
{
    const auto valid = test::encodeImage(ImageFormat::Jpeg, 8, 8, 3, test::patternPixels(8, 8, 3));
    ASSERT_TRUE(decodeImage(valid).has_value());

    // A table in the header: its first two code-length counts raised to 255.
    auto inHeader = valid;
    const std::uint8_t tableMarker[] = {0xFF, 0xC4};
    const auto table = std::search(inHeader.begin(), inHeader.end(), std::begin(tableMarker), std::end(tableMarker));
    ASSERT_NE(table, inHeader.end());
    // After the marker come a 2-byte length and a table id, so index 5 is the first of 16 counts.
    // 255 + 255 is already 510 codes, above the 256 that fit.
    table[5] = 255;
    table[6] = 255;

    // A table after the image data, where only the full decode reaches it.
    auto afterScan = valid;
    // The last two bytes must be the end marker FF D9, because they are cut off here and put back
    // behind the extra table.
    ASSERT_EQ(afterScan[afterScan.size() - 2], 0xFF);
    ASSERT_EQ(afterScan[afterScan.size() - 1], 0xD9);
    afterScan.resize(afterScan.size() - 2);
    // The length 0x0013 is 19: 2 for itself, 1 for the table id and 16 counts, two here and 14
    // zeros below. A count of 200 would fit by itself; only the sum of 400 is too large, so the
    // check has to add them up.
    afterScan.insert(afterScan.end(), {0xFF, 0xC4, 0x00, 0x13, 0x00, 200, 200});
    afterScan.insert(afterScan.end(), 14, 0);
    afterScan.insert(afterScan.end(), {0xFF, 0xD9});

    for (const auto* bytes : {&inHeader, &afterScan}) {
        const auto image = decodeImage(*bytes);
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().message, "unsupported or corrupt image (bad Huffman table)");
    }
}

// The decoder would wait forever for a run of length zero.
TEST(DecodeImage, RefusesRadianceRunsOfLengthZero)
{
    auto bytes = test::imageHeader(ImageFormat::Hdr, 16, 1);
    // 2, 2 opens a coded row and 0, 16 repeats the width. 130 means a run of 130 - 128 = 2 pixels
    // of value 7, and the next 0 is the empty run. The bytes after it keep the file from ending
    // right there.
    bytes.insert(bytes.end(), {2, 2, 0, 16, 130, 7, 0, 1, 2, 3, 4, 5});
    const auto image = decodeImage(bytes);
    ASSERT_FALSE(image.has_value());
    EXPECT_EQ(image.error().message, "image decode failed (corrupt run-length data)");
}

TEST(DecodeImage, RefusesEmptyData)
{
    const auto image = decodeImage({});
    ASSERT_FALSE(image.has_value());
    EXPECT_EQ(image.error().message, "image data is empty or too large");
}

TEST(LoadImageFile, DecodesAFileAndNamesItInErrors)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir / "Textures");
    const auto pixels = test::patternPixels(4, 2, 4);
    writeBytes(dir / "Textures/good.png", test::encodeImage(ImageFormat::Png, 4, 2, 4, pixels));
    writeBytes(dir / "Textures/broken.png", test::bytesOf("not an image"));

    const auto good = loadImageFile(dir / "Textures/good.png");
    ASSERT_TRUE(good.has_value()) << good.error().message;
    EXPECT_EQ(good->pixels, pixels);

    const auto broken = loadImageFile(dir / "Textures/broken.png");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().message, "broken.png: unsupported or corrupt image (unknown image type)");

    const auto missing = loadImageFile(dir / "Textures/missing.png");
    ASSERT_FALSE(missing.has_value());
    // A read failure is passed on unchanged, without the file name prefix seen above, so the
    // expected text is taken from the file layer itself.
    EXPECT_EQ(missing.error().message, fs::readBinaryFile(dir / "Textures/missing.png").error().message);
}

TEST(LoadHdrFile, DecodesLinearFloats)
{
    test::TempDir dir;
    // Run-length coded (8 or more pixels wide) and plain rows.
    for (const int width : {9, 3}) {
        SCOPED_TRACE(width);
        std::vector<float> rgb;
        for (int i = 0; i < width * 2 * 3; ++i) {
            // Values run from 0 to 4.5, so the test also fails if anything is clamped to 1.
            rgb.push_back(static_cast<float>(i % 7) * 0.75f);
        }
        writeBytes(dir / "sky.hdr", test::encodeHdr(width, 2, rgb));
        const auto image = loadHdrFile(dir / "sky.hdr");
        ASSERT_TRUE(image.has_value()) << image.error().message;
        EXPECT_EQ(image->width, width);
        EXPECT_EQ(image->height, 2);
        ASSERT_EQ(image->pixels.size(), rgb.size());
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            // Shared-exponent storage keeps about 8 bits relative to the brightest channel.
            const float brightest = std::max({rgb[i], rgb[i + 1], rgb[i + 2]});
            for (std::size_t c = 0; c < 3; ++c) {
                // For the pixel (4.5, 0, 0.75) the tolerance is 4.5 / 128, about 0.035, for all
                // three channels, because they share the exponent of 4.5.
                EXPECT_NEAR(image->pixels[i + c], rgb[i + c], brightest / 128.0f) << "float " << i + c;
            }
        }
    }
}

TEST(LoadHdrFile, ReportsEachFailure)
{
    test::TempDir dir;
    // A run-length row that starts and then ends with the file.
    auto truncatedRuns = test::imageHeader(ImageFormat::Hdr, 16, 1);
    // The row announces 16 pixels, but its single run of 130 - 128 = 2 covers only part of the
    // first channel before the data ends.
    truncatedRuns.insert(truncatedRuns.end(), {2, 2, 0, 16, 130, 7});
    auto oversizedRuns = test::imageHeader(ImageFormat::Hdr, 16385, 1);
    oversizedRuns.insert(oversizedRuns.end(), {2, 2, 0x40, 0x01});

    struct Case {
        const char* file;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // unformatted.hdr lacks the FORMAT line and sideways.hdr names the X axis first; both are
    // otherwise complete 1 x 1 files, so the message can only be about that difference.
    const Case cases[] = {
        {"empty.hdr", {}, "empty.hdr: file is empty or too large"},
        {"picture.png", test::encodeImage(ImageFormat::Png, 2, 2, 3, test::patternPixels(2, 2, 3)),
         "picture.png: not a Radiance HDR image"},
        {"unformatted.hdr", test::bytesOf("#?RADIANCE\n\n-Y 1 +X 1\n\x80\x80\x80\x80"),
         "unformatted.hdr: HDR decode failed (unsupported format)"},
        {"sideways.hdr", test::bytesOf("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n+X 1 -Y 1\n\x80\x80\x80\x80"),
         "sideways.hdr: HDR decode failed (unsupported data layout)"},
        {"wide.hdr", oversizedRuns, "wide.hdr: image size 16385x1 is out of range"},
        {"narrow.hdr", test::imageHeader(ImageFormat::Hdr, 0, 5), "narrow.hdr: image size 0x5 is out of range"},
        {"cut.hdr", truncatedRuns, "cut.hdr: HDR decode failed (truncated file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeBytes(dir / c.file, c.bytes);
        const auto image = loadHdrFile(dir / c.file);
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error().message, c.message);
    }

    const auto missing = loadHdrFile(dir / "missing.hdr");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message, fs::readBinaryFile(dir / "missing.hdr").error().message);
}

TEST(ImageFileNames, AreRecognisedByExtensionOnly)
{
    struct Case {
        const char* path;
        bool image;
        bool hdr;
    };
    // The paths are only text: no file is created for them. The last extension decides, whatever
    // its case, so a.png.bak is no image, and a trailing slash leaves no file name to test.
    const Case cases[] = {
        {"Textures/Brick.PNG", true, false},
        {"a.JpEg", true, false},
        {"a.jpg", true, false},
        {"a.tga", true, false},
        {"C/x.y/a.BMP", true, false},
        {"a.png.bak", false, false},
        {"png", false, false},
        {"a.hdr", false, true},
        {"sky.HDR", false, true},
        {".png", true, false}, // the whole name is the extension
        {"a.", false, false},
        {"dir.png/", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isImageFile(c.path), c.image);
        EXPECT_EQ(isHdrFile(c.path), c.hdr);
    }
}

} // namespace
} // namespace orvane
