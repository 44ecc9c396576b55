#pragma once

// Walks a JPEG file's segments the way stb_image's decoder reaches them, without
// decoding, to refuse two kinds of file before the decoder sees them:
// - A Huffman table of more than 256 codes: the decoder copies it into room for
//   256, writing past its memory (even while reading only the header).
// - A file whose data ends early: a component without a scan of its DC values
//   (so any file without scans), a scan that runs into the end of the file, or a
//   scan with fewer bytes than its blocks need. The decoder reads zeros for
//   missing data and allocates the whole image the frame claims, so a few hundred
//   bytes could otherwise make a blank 16384 x 16384 image.

#include <cstdint>
#include <span>

namespace orvane::detail {

enum class JpegStream {
    Readable,        // no fault found (also every input that is not a JPEG file)
    OversizedTable,  // a Huffman table the decoder would overflow on
    Truncated,       // data ends before the image does
};

// The decoder's reason text for an oversized Huffman table.
inline constexpr const char* kJpegTableFault = "bad Huffman table";

// Faults the decoder refuses itself (bad lengths, unknown markers) are
// Readable here: the decoder refuses those with its own reason.
JpegStream checkJpegStream(std::span<const std::uint8_t> bytes);

} // namespace orvane::detail
