#include "JpegStreamCheck.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace orvane::detail {
namespace {

constexpr int kNoMarker = 0xFF;

// Reads bytes the way the decoder does: zeros once the end is passed, and a skip
// may carry the position beyond the end.
class JpegByteReader {
public:
    explicit JpegByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ >= bytes_.size(); }
    // True once a read or skip went beyond the last byte.
    bool overran() const { return overran_ || position_ > bytes_.size(); }
    std::size_t position() const { return position_; }
    int next()
    {
        if (atEnd()) {
            overran_ = true;
            return 0;
        }
        return bytes_[position_++];
    }
    int next16()
    {
        const int high = next();
        return (high << 8) | next();
    }
    void skip(int count) { position_ = count < 0 ? bytes_.size() : position_ + static_cast<std::size_t>(count); }
    // The byte at an index, zero beyond the end.
    int at(std::size_t index) const { return index < bytes_.size() ? bytes_[index] : 0; }
    void moveTo(std::size_t position) { position_ = position; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool overran_ = false;
};

// A marker as the decoder takes it: 0xFF, any fill bytes, then the code; kNoMarker
// (one byte consumed) when no 0xFF starts here.
int nextMarker(JpegByteReader& reader)
{
    int x = reader.next();
    if (x != 0xFF) {
        return kNoMarker;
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
Segment readSegment(JpegByteReader& reader, int marker)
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
// that code; kNoMarker at the end of the data.
int markerAfterScan(JpegByteReader& reader, std::size_t size)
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
    return kNoMarker;
}

bool isFrameMarker(int marker)
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

// What a frame header says about the blocks each component has.
struct Frame {
    struct Component {
        int id = 0;
        int h = 1;
        int v = 1;
    };
    bool progressive = false;
    int width = 0;
    int height = 0;
    int hMax = 1;
    int vMax = 1;
    int count = 0;
    std::array<Component, 4> components{};

    // Blocks of one component in a scan of it alone; an interleaved scan pads to
    // whole units and has at least as many.
    std::uint64_t blocksOf(const Component& c) const
    {
        const auto across = (static_cast<std::uint64_t>(width) * c.h + hMax - 1) / hMax;
        const auto down = (static_cast<std::uint64_t>(height) * c.v + vMax - 1) / vMax;
        return ((across + 7) / 8) * ((down + 7) / 8);
    }
};

// Reads the frame header as the decoder does; false where the decoder refuses it.
bool readFrame(JpegByteReader& reader, int marker, Frame& frame)
{
    const int length = reader.next16();
    const int precision = reader.next();
    frame.progressive = marker == 0xC2;
    frame.height = reader.next16();
    frame.width = reader.next16();
    frame.count = reader.next();
    if (precision != 8 || frame.height == 0 || frame.width == 0 ||
        (frame.count != 1 && frame.count != 3 && frame.count != 4) || length != 8 + 3 * frame.count) {
        return false;
    }
    for (int i = 0; i < frame.count; ++i) {
        Frame::Component& component = frame.components[static_cast<std::size_t>(i)];
        component.id = reader.next();
        const int sampling = reader.next();
        component.h = sampling >> 4;
        component.v = sampling & 15;
        reader.next(); // quantisation table
        if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4) {
            return false;
        }
        frame.hMax = std::max(frame.hMax, component.h);
        frame.vMax = std::max(frame.vMax, component.v);
    }
    return !reader.overran();
}

// The fewest bits a scan's entropy-coded data can have, after its header. Every
// block of a sequential scan needs a DC code and an AC code (or end of block), at
// least one bit each; a progressive DC scan needs at least one bit per block; a
// progressive AC scan can cover any number of blocks with one end-of-band run.
// Marks the components whose DC coefficients the scan codes. Returns -1 where the
// decoder refuses the scan header.
std::int64_t minimumScanBits(JpegByteReader& reader, const Frame& frame, std::array<bool, 4>& coded)
{
    const int length = reader.next16();
    const int count = reader.next();
    if (count < 1 || count > frame.count || length != 6 + 2 * count) {
        return -1;
    }
    std::uint64_t blocks = 0;
    std::array<bool, 4> inScan{};
    for (int i = 0; i < count; ++i) {
        const int id = reader.next();
        reader.next(); // table selectors
        const auto* found = std::find_if(frame.components.begin(), frame.components.begin() + frame.count,
                                         [id](const Frame::Component& c) { return c.id == id; });
        if (found == frame.components.begin() + frame.count) {
            return -1;
        }
        blocks += frame.blocksOf(*found);
        inScan[static_cast<std::size_t>(found - frame.components.begin())] = true;
    }
    const int spectralStart = reader.next();
    reader.next(); // spectral end
    reader.next(); // successive approximation
    if (frame.progressive && spectralStart != 0) {
        return 0;
    }
    for (std::size_t i = 0; i < coded.size(); ++i) {
        coded[i] = coded[i] || inScan[i];
    }
    return static_cast<std::int64_t>(frame.progressive ? blocks : blocks * 2);
}

JpegStream endOfWalk(const JpegByteReader& reader)
{
    return reader.overran() ? JpegStream::Truncated : JpegStream::Readable;
}

} // namespace

JpegStream checkJpegStream(std::span<const std::uint8_t> bytes)
{
    JpegByteReader reader(bytes);
    if (nextMarker(reader) != 0xD8) {
        return JpegStream::Readable; // not a JPEG file
    }

    // Up to the frame header the decoder steps over stray bytes between segments.
    int marker = nextMarker(reader);
    while (!isFrameMarker(marker)) {
        switch (readSegment(reader, marker)) {
        case Segment::Read:
            break;
        case Segment::Refused:
            return endOfWalk(reader);
        case Segment::Oversized:
            return JpegStream::OversizedTable;
        }
        marker = nextMarker(reader);
        while (marker == kNoMarker) {
            if (reader.atEnd()) {
                return JpegStream::Truncated;
            }
            marker = nextMarker(reader);
        }
    }
    Frame frame;
    if (!readFrame(reader, marker, frame)) {
        return endOfWalk(reader);
    }

    // Scans and the segments between them, up to the end-of-image marker. Every
    // component needs a scan with its DC coefficients: without one its data is missing.
    std::array<bool, 4> coded{};
    marker = nextMarker(reader);
    while (marker != 0xD9) {
        if (marker == 0xDA) {
            const std::int64_t neededBits = minimumScanBits(reader, frame, coded);
            if (neededBits < 0) {
                return endOfWalk(reader);
            }
            const std::size_t dataStart = reader.position();
            marker = markerAfterScan(reader, bytes.size());
            if (marker == kNoMarker) {
                return JpegStream::Truncated;
            }
            // The data ends at the 0xFF that starts the marker (fill bytes and
            // stuffing only add to it, so the bound stays a lower one).
            const std::size_t dataBytes = reader.position() - 2 - dataStart;
            if (static_cast<std::uint64_t>(dataBytes) * 8 < static_cast<std::uint64_t>(neededBits)) {
                return JpegStream::Truncated;
            }
            continue;
        }
        if (marker == 0xDC) { // number of lines
            reader.skip(4);
        } else {
            switch (readSegment(reader, marker)) {
            case Segment::Read:
                break;
            case Segment::Refused:
                return endOfWalk(reader);
            case Segment::Oversized:
                return JpegStream::OversizedTable;
            }
        }
        marker = nextMarker(reader);
    }
    const bool allCoded = std::all_of(coded.begin(), coded.begin() + frame.count, [](bool c) { return c; });
    return allCoded ? JpegStream::Readable : JpegStream::Truncated;
}

} // namespace orvane::detail
