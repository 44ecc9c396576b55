/*
 * Turns raw pixels into image files held in byte vectors. The encoding functions hand
 * stb_image_write the address of a local vector, and the library passes its output to appendBytes,
 * which collects it there. imageHeader bypasses the library and lays down the header fields
 * itself, the binary ones through putLittle and putBig because the formats differ in byte order.
 * The library is compiled in statically, so its settings, such as the run-length switch that
 * encodePlainTga turns off and on again, belong to this source file alone.
 */
#include "ImageTestFiles.h"

#include <string>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace orvane::test {
namespace {

// stb_image_write may call this several times for one file, so it appends and never replaces.
// context must be the address of a byte vector that outlives the write.
void appendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Lowest byte first: 54 in 4 bytes becomes 36 00 00 00 in hex. Bits above byteCount bytes are
// dropped.
void putLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void putBig(std::vector<std::uint8_t>& out, std::uint32_t value, int byteCount)
{
    for (int i = byteCount - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

} // namespace

std::string_view formatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png:
        return "png";
    case ImageFormat::Jpeg:
        return "jpeg";
    case ImageFormat::Bmp:
        return "bmp";
    case ImageFormat::Tga:
        return "tga";
    case ImageFormat::Hdr:
        return "hdr";
    }
    return "?";
}

std::vector<std::uint8_t> patternPixels(int width, int height, int channels)
{
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // The sum wraps at 256 in the cast: x = 5, y = 1, c = 2 gives 444, stored as 188.
                pixels.push_back(static_cast<std::uint8_t>(20 + 37 * x + 61 * y + 89 * c));
            }
        }
    }
    return pixels;
}

std::vector<std::uint8_t> encodeImage(ImageFormat format, int width, int height, int channels,
                                      std::span<const std::uint8_t> pixels)
{
    std::vector<std::uint8_t> out;
    switch (format) {
    case ImageFormat::Png:
        stbi_write_png_to_func(appendBytes, &out, width, height, channels, pixels.data(), width * channels);
        break;
    case ImageFormat::Jpeg:
        stbi_write_jpg_to_func(appendBytes, &out, width, height, channels, pixels.data(), 100);
        break;
    case ImageFormat::Bmp:
        stbi_write_bmp_to_func(appendBytes, &out, width, height, channels, pixels.data());
        break;
    case ImageFormat::Tga:
        stbi_write_tga_to_func(appendBytes, &out, width, height, channels, pixels.data());
        break;
    case ImageFormat::Hdr: {
        std::vector<float> rgb;
        for (std::uint8_t value : pixels) {
            rgb.push_back(static_cast<float>(value) / 255.0f);
        }
        return encodeHdr(width, height, rgb);
    }
    }
    return out;
}

std::vector<std::uint8_t> encodePlainTga(int width, int height, int channels, std::span<const std::uint8_t> pixels)
{
    std::vector<std::uint8_t> out;
    // The switch is a global of the library, and encodeImage relies on it being 1 to get coded
    // runs, so it has to be set back after the write.
    stbi_write_tga_with_rle = 0;
    stbi_write_tga_to_func(appendBytes, &out, width, height, channels, pixels.data());
    stbi_write_tga_with_rle = 1;
    return out;
}

std::vector<std::uint8_t> encodeHdr(int width, int height, std::span<const float> rgb)
{
    std::vector<std::uint8_t> out;
    stbi_write_hdr_to_func(appendBytes, &out, width, height, 3, rgb.data());
    return out;
}

std::vector<std::uint8_t> imageHeader(ImageFormat format, int width, int height)
{
    std::vector<std::uint8_t> out;
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    switch (format) {
    case ImageFormat::Png:
        out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        putBig(out, 13, 4);
        out.insert(out.end(), {'I', 'H', 'D', 'R'});
        putBig(out, w, 4);
        putBig(out, h, 4);
        out.insert(out.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, not interlaced
        putBig(out, 0, 4);                      // checksum, not verified by the decoder
        break;
    case ImageFormat::Jpeg:
        // The length 17 covers itself (2), the precision (1), both sides (4), the component count
        // (1) and 3 bytes for each of 3 components (9). Height comes before width here.
        out = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 17, 8}; // start, baseline frame of 3 components
        putBig(out, h, 2);
        putBig(out, w, 2);
        out.insert(out.end(), {3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
        break;
    case ImageFormat::Bmp:
        out = {'B', 'M'};
        putLittle(out, 54, 4); // file size
        putLittle(out, 0, 4);
        putLittle(out, 54, 4); // pixel offset
        putLittle(out, 40, 4); // info header size
        putLittle(out, w, 4);
        putLittle(out, h, 4);
        putLittle(out, 1, 2);  // planes
        putLittle(out, 24, 2); // bits per pixel
        // Six zero fields of 4 bytes complete the info header: the 16 bytes written so far plus 24
        // make the 40 stated above.
        for (int i = 0; i < 6; ++i) {
            putLittle(out, 0, 4);
        }
        break;
    case ImageFormat::Tga:
        out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // uncompressed true colour
        putLittle(out, w, 2);
        putLittle(out, h, 2);
        out.insert(out.end(), {24, 0x20});
        break;
    case ImageFormat::Hdr: {
        // The empty line ends the header text, and the size line after it puts height first.
        const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                                   std::to_string(width) + "\n";
        out.assign(header.begin(), header.end());
        break;
    }
    }
    return out;
}

std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    // The length comes from the view, so zero bytes inside a std::string are kept.
    return {text.begin(), text.end()};
}

} // namespace orvane::test
