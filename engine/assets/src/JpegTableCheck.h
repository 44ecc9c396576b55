#pragma once

// stb_image's JPEG decoder copies a Huffman table of any declared size into room
// for 256 codes, so a damaged or crafted table writes past the decoder's memory.
// jpegHuffmanTablesFit walks the JPEG segments the way the decoder reaches them
// and looks at every Huffman table it could read, so such files can be refused
// before the decoder (or its header reader) sees them.

#include <cstdint>
#include <span>

namespace orvane::detail {

// The decoder's reason text for a file that jpegHuffmanTablesFit refuses.
inline constexpr const char* jpegTableFault = "bad Huffman table";

// False when the decoder could read a Huffman table of more than 256 codes from
// these bytes. True for every other input, JPEG or not.
bool jpegHuffmanTablesFit(std::span<const std::uint8_t> bytes);

} // namespace orvane::detail
