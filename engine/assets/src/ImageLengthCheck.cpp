#include "ImageLengthCheck.h"

#include <algorithm>
#include <cstddef>

namespace orvane::detail {
namespace {

std::uint32_t little16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}

std::uint32_t little32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return little16(bytes, at) | little16(bytes, at + 2) << 16;
}

std::uint32_t big32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

// Bytes per pixel value as the TGA decoder reads it: 15- and 16-bit colours take
// two bytes, the others their bit count over eight. Zero for depths it refuses.
std::uint64_t tgaValueBytes(std::uint32_t bits)
{
    switch (bits) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

} // namespace

bool bmpDataComplete(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t kFileHeaderSize = 14;
    if (bytes.size() < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M') {
        return true;
    }
    const std::uint32_t infoSize = little32(bytes, 14);
    if (infoSize != 12 && infoSize != 40 && infoSize != 56 && infoSize != 108 && infoSize != 124) {
        return true; // refused by the decoder
    }
    // The fields up to the compression (or bit depth, in the 12-byte header).
    if (bytes.size() < kFileHeaderSize + (infoSize == 12 ? 12 : 20)) {
        return false;
    }
    const std::uint64_t offset = little32(bytes, 10);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint32_t bits = 0;
    if (infoSize == 12) {
        width = little16(bytes, 18);
        height = little16(bytes, 20);
        bits = little16(bytes, 24);
    } else {
        width = little32(bytes, 18);
        // Negative heights mark top-down rows.
        const auto signedHeight = static_cast<std::int32_t>(little32(bytes, 22));
        height = signedHeight < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(signedHeight))
                                  : static_cast<std::uint64_t>(signedHeight);
        bits = little16(bytes, 28);
    }
    if (width == 0 || height == 0) {
        return true; // refused by the size check
    }
    // Rows are padded to four bytes; the last row's padding is never needed.
    std::uint64_t rowBytes = 0;
    switch (bits) {
    case 1:
        rowBytes = (width + 7) / 8;
        break;
    case 4:
        rowBytes = (width + 1) / 2;
        break;
    case 8:
        rowBytes = width;
        break;
    case 16:
        rowBytes = width * 2;
        break;
    case 24:
        rowBytes = width * 3;
        break;
    default:
        rowBytes = width * 4;
        break;
    }
    const std::uint64_t stride = (rowBytes + 3) / 4 * 4;
    // The decoder reads the pixels from the offset the header gives.
    return offset + (height - 1) * stride + rowBytes <= bytes.size();
}

bool tgaDataComplete(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t kHeaderSize = 18;
    if (bytes.size() < 3) {
        return true;
    }
    // The same header test the decoder applies before it takes data as TGA.
    const std::uint32_t colourMapType = bytes[1];
    const std::uint32_t imageType = bytes[2];
    const bool mapped = colourMapType == 1;
    if (colourMapType > 1 || (mapped && imageType != 1 && imageType != 9) ||
        (!mapped && imageType != 2 && imageType != 3 && imageType != 10 && imageType != 11)) {
        return true;
    }
    if (bytes.size() < kHeaderSize) {
        return false;
    }
    const std::uint64_t idLength = bytes[0];
    const std::uint64_t mapStart = little16(bytes, 3);
    const std::uint64_t mapLength = little16(bytes, 5);
    const std::uint32_t mapBits = bytes[7];
    const std::uint64_t width = little16(bytes, 12);
    const std::uint64_t height = little16(bytes, 14);
    const std::uint32_t pixelBits = bytes[16];
    if (width == 0 || height == 0) {
        return true; // refused by the decoder
    }

    // Where the pixel data starts and how many bytes each stored pixel takes. The
    // decoder skips the identification field, and for a colour map skips
    // `mapStart` bytes before reading `mapLength` entries.
    std::uint64_t position = kHeaderSize + idLength;
    std::uint64_t pixelBytes = 0;
    if (mapped) {
        const std::uint64_t entryBytes = tgaValueBytes(mapBits);
        if (entryBytes == 0 || (pixelBits != 8 && pixelBits != 16) || mapLength == 0) {
            return true; // refused by the decoder
        }
        position += mapStart + mapLength * entryBytes;
        pixelBytes = pixelBits == 8 ? 1 : 2;
    } else {
        pixelBytes = tgaValueBytes(pixelBits);
        if (pixelBytes == 0) {
            return true; // refused by the decoder
        }
    }

    std::uint64_t left = width * height;
    if (imageType < 8) {
        return position + left * pixelBytes <= bytes.size();
    }
    // Run-length packets: a count byte, then one value repeated or `count` values.
    // Each packet takes at least two bytes, so the walk ends within the data.
    while (left > 0) {
        if (position >= bytes.size()) {
            return false;
        }
        const std::uint32_t command = bytes[position++];
        const std::uint64_t count = std::min<std::uint64_t>((command & 0x7F) + 1, left);
        position += (command & 0x80) != 0 ? pixelBytes : count * pixelBytes;
        left -= count;
    }
    return position <= bytes.size();
}

bool pngChunksComplete(std::span<const std::uint8_t> bytes)
{
    constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < sizeof(kPngSignature) ||
        !std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
        return true;
    }
    // Each chunk: length, type, data, checksum; the decoder stops after "IEND".
    constexpr std::uint32_t kEndType = 0x49454E44;
    std::uint64_t position = sizeof(kPngSignature);
    while (position + 8 <= bytes.size()) {
        const std::uint64_t length = big32(bytes, static_cast<std::size_t>(position));
        const std::uint32_t type = big32(bytes, static_cast<std::size_t>(position) + 4);
        if (position + 12 + length > bytes.size()) {
            return false;
        }
        if (type == kEndType) {
            return true;
        }
        position += 12 + length;
    }
    return false;
}

} // namespace orvane::detail
