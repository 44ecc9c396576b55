/*
 * Writes zip archives field by field, so that the checksum, the uncompressed size and the
 * compressed bytes an entry announces can differ from what its data would give. add() sends an
 * entry's local header and payload straight to the file and collects the matching central record
 * in memory. finish() then appends those records and the end records and closes the file, so it
 * comes last. The running offset and entry count link the two: each central record points back to
 * its local header by offset.
 */
#include <orvane/test/RawZipWriter.h>

#include <limits>
#include <stdexcept>

#include <zlib.h>

namespace orvane::test {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kZip64Version = 45;
constexpr std::uint16_t kDosTime = 0;
constexpr std::uint16_t kDosDate = (45 << 9) | (1 << 5) | 1; // 2025-01-01
// 0xFFFF in the 16-bit count field means "look in the zip64 record", so 65534 is the largest count
// that can be written plainly.
constexpr std::uint64_t kMaxPlainEntries = 0xFFFE;
constexpr std::uint16_t kZip64ExtraTag = 0x0001;

// Low byte first, as zip requires: put32 of 0x04034b50 comes out as 50 4b 03 04. Bits above the
// sixteenth are dropped without an error.
void put16(std::string& out, std::uint64_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint64_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}

void put64(std::string& out, std::uint64_t value)
{
    put32(out, value & 0xFFFFFFFF);
    put32(out, value >> 32);
}

std::uint32_t crcOf(const std::string& data)
{
    // zlib takes 32-bit lengths: feed large data in slices.
    uLong crc = crc32(0, nullptr, 0);
    constexpr std::size_t kSlice = 1u << 30;
    for (std::size_t at = 0; at < data.size(); at += kSlice) {
        const std::size_t length = std::min(kSlice, data.size() - at);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), static_cast<uInt>(length));
    }
    return static_cast<std::uint32_t>(crc);
}

// Saturates instead of wrapping, because 0xFFFFFFFF is the zip64 marker: 0x100000005 becomes
// 0xFFFFFFFF, not 5.
std::uint32_t clamp32(std::uint64_t value)
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

RawZipEntry fileEntry(std::string name, std::string data, std::uint32_t mode)
{
    RawZipEntry entry;
    entry.name = std::move(name);
    entry.data = std::move(data);
    // The Unix mode sits in the upper 16 bits, with 0100000 marking a regular file: mode 0644
    // gives 0x81A40000.
    entry.externalAttributes = (0100000u | mode) << 16;
    return entry;
}

RawZipEntry folderEntry(std::string name)
{
    RawZipEntry entry;
    entry.name = std::move(name);
    entry.method = kStored;
    // Marks the folder twice: 040755 for Unix readers in the upper half, and the DOS directory bit
    // 0x10 in the lower.
    entry.externalAttributes = (040755u << 16) | 0x10;
    return entry;
}

RawZipEntry linkEntry(std::string name, std::string target)
{
    RawZipEntry entry;
    entry.name = std::move(name);
    // A symbolic link in a zip is an entry whose content is the target path; the 0120000 type bits
    // below make it a link.
    entry.data = std::move(target);
    entry.method = kStored;
    entry.externalAttributes = 0120777u << 16;
    return entry;
}

std::string deflateBytes(const std::string& data, int level)
{
    z_stream stream{};
    // Negative window bits give raw deflate without the zlib header and trailer, which is the form
    // zip entries hold.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound covers the worst case, so a single Z_FINISH call can complete the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // total_out is read before deflateEnd, and the result is checked after it, so the stream is
    // released even when this throws.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("deflate did not finish");
    }
    return out;
}

RawZipWriter::RawZipWriter(const std::filesystem::path& file) : out_(file, std::ios::binary | std::ios::trunc)
{
    if (!out_) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

void RawZipWriter::add(const RawZipEntry& entry)
{
    std::string payload;
    // A given payload is written as it stands, whatever the method says; the checksum and size
    // below still come from `data` unless they are overridden too.
    if (entry.payload) {
        payload = *entry.payload;
    } else if (entry.method == kDeflate) {
        payload = deflateBytes(entry.data);
    } else {
        payload = entry.data;
    }
    const std::uint32_t crc = entry.crc.value_or(crcOf(entry.data));
    const std::uint64_t size = entry.announcedSize.value_or(entry.data.size());

    // Sizes that do not fit 32 bits go into a zip64 extra field, as zip64 writers do.
    const bool zip64Size = size >= 0xFFFFFFFF;
    std::string extra;
    if (zip64Size) {
        put16(extra, kZip64ExtraTag);
        put16(extra, 8);
        put64(extra, size);
    }

    // The fields the local header and the central record share, from "version needed"
    // to the extra field's length.
    std::string shared;
    // These fields take 26 bytes and follow the signature directly in the local header, but come
    // after "version made by" in the central record.
    put16(shared, kVersion);
    put16(shared, entry.flags);
    put16(shared, entry.method);
    put16(shared, kDosTime);
    put16(shared, kDosDate);
    put32(shared, crc);
    put32(shared, clamp32(payload.size()));
    put32(shared, clamp32(size));
    put16(shared, entry.name.size());
    put16(shared, extra.size());

    std::string local;
    put32(local, kLocalSignature);
    local += shared;
    local += entry.name;
    local += extra;
    out_.write(local.data(), static_cast<std::streamsize>(local.size()));
    out_.write(payload.data(), static_cast<std::streamsize>(payload.size()));

    put32(central_, kCentralSignature);
    // The high byte names the host system, which tells readers how to interpret the external
    // attributes.
    put16(central_, (static_cast<std::uint16_t>(entry.host) << 8) | kVersion);
    central_ += shared;
    put16(central_, 0); // comment
    put16(central_, 0); // disk
    put16(central_, 0); // internal attributes
    put32(central_, entry.externalAttributes);
    // offset_ still points to this entry's local header here, so it may only advance after this
    // record is built.
    put32(central_, clamp32(offset_));
    central_ += entry.name;
    central_ += extra;

    // A stored entry "a.txt" with 5 bytes of data advances this by 30 + 5 + 5 = 40.
    offset_ += local.size() + payload.size();
    ++count_;
}

void RawZipWriter::finish()
{
    const std::uint64_t centralOffset = offset_;
    std::string end = central_;
    const bool zip64 = count_ > kMaxPlainEntries;
    if (zip64) {
        // The zip64 end record starts right after the central directory; the locator further down
        // carries this offset so readers can find it.
        const std::uint64_t zip64EndOffset = centralOffset + central_.size();
        put32(end, kZip64EndSignature);
        // Counts what follows this field: 2 + 2 + 4 + 4 bytes, then four 8-byte values.
        put64(end, 44); // size of the rest of this record
        put16(end, (static_cast<std::uint16_t>(kUnixHost) << 8) | kZip64Version);
        put16(end, kZip64Version);
        put32(end, 0);
        put32(end, 0);
        put64(end, count_);
        put64(end, count_);
        put64(end, central_.size());
        put64(end, centralOffset);
        put32(end, kZip64LocatorSignature);
        put32(end, 0);
        put64(end, zip64EndOffset);
        put32(end, 1);
    }
    put32(end, kEndSignature);
    put16(end, 0);
    put16(end, 0);
    // With zip64, the counts, size and offset hold only markers that send the reader to the zip64
    // record.
    put16(end, zip64 ? 0xFFFF : count_);
    put16(end, zip64 ? 0xFFFF : count_);
    put32(end, zip64 ? 0xFFFFFFFF : clamp32(central_.size()));
    put32(end, zip64 ? 0xFFFFFFFF : clamp32(centralOffset));
    put16(end, 0);
    out_.write(end.data(), static_cast<std::streamsize>(end.size()));
    out_.close();
}

void writeZip(const std::filesystem::path& file, const std::vector<RawZipEntry>& entries)
{
    RawZipWriter writer(file);
    for (const RawZipEntry& entry : entries) {
        writer.add(entry);
    }
    writer.finish();
}

} // namespace orvane::test
