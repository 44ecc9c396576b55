#include "JpegTableCheck.h"

#include <cstddef>

namespace orvane::detail {
namespace {

constexpr int noMarker = 0xFF;

// Reads bytes the way the decoder does: zeros once the end is passed, and a skip
// may carry the position beyond the end.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ >= bytes_.size(); }
    std::size_t position() const { return position_; }
    int next() { return atEnd() ? 0 : bytes_[position_++]; }
    int next16()
    {
        const int high = next();
        return (high << 8) | next();
    }
    void skip(int count)
    {
        position_ = count < 0 ? bytes_.size() : position_ + static_cast<std::size_t>(count);
    }
    // The byte at an index, zero beyond the end.
    int at(std::size_t index) const { return index < bytes_.size() ? bytes_[index] : 0; }
    void moveTo(std::size_t position) { position_ = position; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// A marker as the decoder takes it: 0xFF, any fill bytes, then the code; noMarker
// (one byte consumed) when no 0xFF starts here.
int nextMarker(ByteReader& reader)
{
    int x = reader.next();
    if (x != 0xFF) {
        return noMarker;
    }
    while (x == 0xFF) {
        x = reader.next();
    }
    return x;
}

enum class Segment { Read, Refused, Oversized };

// One table-defining or skipped segment after its marker, as the decoder reads it.
// Refused: the decoder stops with an error here. Oversized: a Huffman table the
// decoder would overflow on.
Segment readSegment(ByteReader& reader, int marker)
{
    switch (marker) {
    case 0xDD: // restart interval
        if (reader.next16() != 4) {
            return Segment::Refused;
        }
        reader.next16();
        return Segment::Read;
    case 0xDB: { // quantisation tables
        int left = reader.next16() - 2;
        while (left > 0) {
            const int q = reader.next();
            const int precision = q >> 4;
            if ((precision != 0 && precision != 1) || (q & 15) > 3) {
                return Segment::Refused;
            }
            reader.skip(precision != 0 ? 128 : 64);
            left -= precision != 0 ? 129 : 65;
        }
        return left == 0 ? Segment::Read : Segment::Refused;
    }
    case 0xC4: { // Huffman tables
        int left = reader.next16() - 2;
        while (left > 0) {
            const int q = reader.next();
            if ((q >> 4) > 1 || (q & 15) > 3) {
                return Segment::Refused;
            }
            int codes = 0;
            for (int length = 0; length < 16; ++length) {
                codes += reader.next();
            }
            if (codes > 256) {
                return Segment::Oversized;
            }
            reader.skip(codes);
            left -= 17 + codes;
        }
        return left == 0 ? Segment::Read : Segment::Refused;
    }
    default:
        if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) { // application data, comment
            const int length = reader.next16();
            if (length < 2) {
                return Segment::Refused;
            }
            reader.skip(length - 2);
            return Segment::Read;
        }
        return Segment::Refused;
    }
}

// After a scan header the decoder reads entropy-coded data; however far it gets,
// the next marker it can act on is the first 0xFF (plus fill) followed by a code
// that is neither a stuffed zero nor a restart marker. The reader is left after
// that code; noMarker at the end of the data.
int markerAfterScan(ByteReader& reader, std::size_t size)
{
    std::size_t index = reader.position();
    while (index < size) {
        if (reader.at(index) != 0xFF) {
            ++index;
            continue;
        }
        std::size_t code = index + 1;
        while (code < size && reader.at(code) == 0xFF) {
            ++code;
        }
        const int marker = reader.at(code);
        if (marker == 0 || (marker >= 0xD0 && marker <= 0xD7)) {
            index = code + 1;
            continue;
        }
        reader.moveTo(code + 1);
        return marker;
    }
    reader.moveTo(size);
    return noMarker;
}

bool isFrameMarker(int marker)
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

} // namespace

bool jpegHuffmanTablesFit(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    if (nextMarker(reader) != 0xD8) {
        return true; // not a JPEG file
    }

    // Up to the frame header the decoder steps over stray bytes between segments.
    int marker = nextMarker(reader);
    while (!isFrameMarker(marker)) {
        switch (readSegment(reader, marker)) {
        case Segment::Read: break;
        case Segment::Refused: return true;
        case Segment::Oversized: return false;
        }
        marker = nextMarker(reader);
        while (marker == noMarker) {
            if (reader.atEnd()) {
                return true;
            }
            marker = nextMarker(reader);
        }
    }
    reader.skip(reader.next16() - 2);

    // Scans and the segments between them, up to the end-of-image marker.
    marker = nextMarker(reader);
    while (marker != 0xD9) {
        if (marker == 0xDA) {
            reader.skip(reader.next16() - 2);
            marker = markerAfterScan(reader, bytes.size());
            continue;
        }
        if (marker == 0xDC) { // number of lines
            reader.skip(4);
        } else {
            switch (readSegment(reader, marker)) {
            case Segment::Read: break;
            case Segment::Refused: return true;
            case Segment::Oversized: return false;
            }
        }
        marker = nextMarker(reader);
    }
    return true;
}

} // namespace orvane::detail
