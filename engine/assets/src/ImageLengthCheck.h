#pragma once

// stb_image's TGA and BMP decoders read zeros past the end of the data and report
// success, so a file of a few bytes whose header claims a large image decodes to a
// large blank one; its PNG decoder makes room for a data chunk's declared length
// before it finds the chunk cut short. These checks work out from the headers how
// many bytes the decoder will read, the way it reads them, without decoding, so
// such files can be refused before the decoder allocates for them.

#include <cstdint>
#include <span>

namespace orvane::detail {

// False when the bytes are a BMP file the decoder would read past their end. True
// for every other input, BMP or not (the decoder refuses damaged headers itself).
bool bmpDataComplete(std::span<const std::uint8_t> bytes);

// False when the bytes are a TGA file (uncompressed, colour-mapped or run-length
// coded) whose pixel data ends before the last pixel. True for every other input.
bool tgaDataComplete(std::span<const std::uint8_t> bytes);

// False when the bytes are a PNG file that ends before its end chunk, or one of
// whose chunks claims more bytes than follow it. True for every other input.
bool pngChunksComplete(std::span<const std::uint8_t> bytes);

} // namespace orvane::detail
