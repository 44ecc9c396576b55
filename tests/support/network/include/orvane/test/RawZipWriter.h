#pragma once

// Writes zip archives byte by byte, so tests can build exactly the archive a case
// needs, including the lies a hostile package tells: sizes that do not match the
// data, encryption flags, unsupported methods, any host byte and any attributes.
// Local headers, then the central directory; zip64 end records once there are
// more than 65,534 entries. Entries stream to the file as they are added.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflate = 8;
inline constexpr std::uint16_t kBzip2 = 12;
inline constexpr std::uint8_t kUnixHost = 3;
inline constexpr std::uint8_t kDosHost = 0;
inline constexpr std::uint16_t kEncryptedFlag = 0x0001;
inline constexpr std::uint16_t kUtf8NameFlag = 0x0800;

struct RawZipEntry {
    std::string name;                           // the name's bytes as stored
    std::string data;                           // content before compression
    std::uint16_t method = kDeflate;            // stored and deflate compress `data`; others store it as given
    std::optional<std::uint64_t> announcedSize; // uncompressed size in the headers; default data.size()
    std::optional<std::string> payload;         // bytes stored instead of compressing `data` (with `crc`)
    std::optional<std::uint32_t> crc;           // default: the CRC-32 of `data`
    std::uint16_t flags = kUtf8NameFlag;
    std::uint8_t host = kUnixHost;              // high byte of "version made by"
    std::uint32_t externalAttributes = 0100644u << 16;
};

RawZipEntry fileEntry(std::string name, std::string data, std::uint32_t mode = 0644);
RawZipEntry folderEntry(std::string name);
RawZipEntry linkEntry(std::string name, std::string target);

// Raw deflate (no zlib header), as zip stores it; level 1 to 9.
std::string deflateBytes(const std::string& data, int level = 6);

class RawZipWriter {
public:
    explicit RawZipWriter(const std::filesystem::path& file);

    void add(const RawZipEntry& entry);

    // Writes the central directory and the end records; the archive is complete.
    void finish();

private:
    std::ofstream out_;
    std::uint64_t offset_ = 0;
    std::uint64_t count_ = 0;
    std::string central_;
};

// The whole archive of these entries at `file`.
void writeZip(const std::filesystem::path& file, const std::vector<RawZipEntry>& entries);

} // namespace orvane::test
