#include "RadianceStreamCheck.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace orvane::detail {
namespace {

// Reads bytes the way the decoder does: zeros once the end is passed.
class RadianceByteReader {
public:
    explicit RadianceByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ >= bytes_.size(); }
    // True once a read or skip wanted bytes beyond the last one.
    bool overran() const { return overran_; }
    int next()
    {
        if (atEnd()) {
            overran_ = true;
            return 0;
        }
        return bytes_[position_++];
    }
    void skip(std::uint64_t count)
    {
        const std::size_t left = bytes_.size() - position_;
        if (count > left) {
            overran_ = true;
            count = left;
        }
        position_ += static_cast<std::size_t>(count);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool overran_ = false;
};

// One header line as the decoder splits it: at most 1023 characters kept (the rest
// of a longer line is skipped), the newline consumed, and the very last byte of
// the file dropped when no newline ends it.
std::string nextHeaderLine(RadianceByteReader& reader)
{
    constexpr std::size_t kMaxKept = 1023;
    std::string line;
    char c = static_cast<char>(reader.next());
    while (!reader.atEnd() && c != '\n') {
        line.push_back(c);
        if (line.size() == kMaxKept) {
            while (!reader.atEnd() && reader.next() != '\n') {
            }
            break;
        }
        c = static_cast<char>(reader.next());
    }
    return line;
}

// The header is compared as C strings, as the decoder does, so an embedded NUL
// ends a line's meaningful text there. Returns false when the decoder would refuse
// the header; otherwise the reader stands at the first pixel byte.
bool readHeader(RadianceByteReader& reader, int& width, int& height)
{
    const std::string magic = nextHeaderLine(reader);
    if (std::strcmp(magic.c_str(), "#?RADIANCE") != 0 && std::strcmp(magic.c_str(), "#?RGBE") != 0) {
        return false;
    }
    bool knownFormat = false;
    for (;;) {
        const std::string line = nextHeaderLine(reader);
        if (line.c_str()[0] == '\0') {
            break;
        }
        if (std::strcmp(line.c_str(), "FORMAT=32-bit_rle_rgbe") == 0) {
            knownFormat = true;
        }
    }
    if (!knownFormat) {
        return false;
    }
    const std::string resolution = nextHeaderLine(reader);
    const char* text = resolution.c_str();
    if (std::strncmp(text, "-Y ", 3) != 0) {
        return false;
    }
    char* end = nullptr;
    height = static_cast<int>(std::strtol(text + 3, &end, 10));
    text = end;
    while (*text == ' ') {
        ++text;
    }
    if (std::strncmp(text, "+X ", 3) != 0) {
        return false;
    }
    width = static_cast<int>(std::strtol(text + 3, nullptr, 10));
    return true;
}

} // namespace

RadianceStream checkRadianceStream(std::span<const std::uint8_t> bytes)
{
    RadianceByteReader reader(bytes);
    int width = 0;
    int height = 0;
    if (!readHeader(reader, width, height) || width < 1 || height < 1) {
        return RadianceStream::Readable;
    }
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // Plain pixels of four bytes each.
    const auto plainPixels = [&](std::uint64_t count) {
        reader.skip(count * 4);
        return reader.overran() ? RadianceStream::Truncated : RadianceStream::Readable;
    };
    // Outside this width range the decoder reads plain pixels only.
    if (width < 8 || width >= 32768) {
        return plainPixels(pixels);
    }
    for (int row = 0; row < height; ++row) {
        const int marker1 = reader.next();
        const int marker2 = reader.next();
        const int lengthHigh = reader.next();
        if (marker1 != 2 || marker2 != 2 || (lengthHigh & 0x80) != 0) {
            // These three bytes and the next are the first plain pixel; the decoder
            // then starts over and reads every other pixel of the image plainly.
            reader.next();
            return reader.overran() ? RadianceStream::Truncated : plainPixels(pixels - 1);
        }
        if (((lengthHigh << 8) | reader.next()) != width) {
            return reader.overran() ? RadianceStream::Truncated : RadianceStream::Readable; // refused by the decoder
        }
        for (int channel = 0; channel < 4; ++channel) {
            int filled = 0;
            while (filled < width) {
                const int left = width - filled;
                int count = reader.next();
                if (count > 128) {
                    count -= 128;
                    reader.next(); // the repeated value
                } else if (count == 0) {
                    return reader.overran() ? RadianceStream::Truncated : RadianceStream::EndlessRun;
                } else {
                    reader.skip(static_cast<std::size_t>(count));
                }
                if (reader.overran()) {
                    return RadianceStream::Truncated;
                }
                if (count > left) {
                    return RadianceStream::Readable; // refused by the decoder
                }
                filled += count;
            }
        }
    }
    return RadianceStream::Readable;
}

} // namespace orvane::detail
