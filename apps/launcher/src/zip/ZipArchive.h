#pragma once

// A zip archive open for reading through libzip, with entries described the way the
// extraction checks them. Names are decoded from their stored bytes as UTF-8 (never
// guessed to be another code page); the mode counts only when the entry was made
// by a Unix host. Entry contents stream through a caller's sink, chunk by chunk, up
// to the end of the entry's data, whatever size the entry announces. One thread at
// a time; the archive file stays open until the object goes away.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QString>

#include <orvane/core/Error.h>
#include <orvane/core/FunctionRef.h>

struct zip;

namespace orvane::launcher {

// The file-type bits of a Unix mode, and the two types the extraction tells apart.
inline constexpr std::uint32_t kFileTypeMask = 0xF000;
inline constexpr std::uint32_t kFolderType = 0x4000;
inline constexpr std::uint32_t kLinkType = 0xA000;

struct ZipEntry {
    QString name;
    std::uint64_t size = 0;    // uncompressed size as announced
    bool supported = false;    // stored or deflate, and not encrypted
    bool folder = false;       // a name ending in "/", a folder mode or the DOS folder attribute
    std::uint32_t mode = 0;    // Unix mode when made by a Unix host, else 0

    bool isLink() const { return !folder && (mode & kFileTypeMask) == kLinkType; }
};

class ZipArchive {
public:
    // Fails with "cannot open {}: {}" or "{} is not a valid ZIP archive ({})".
    static Result<ZipArchive> open(const QString& path);

    std::uint64_t entryCount() const;

    // Nothing when the reader cannot describe the entry.
    std::optional<ZipEntry> entry(std::uint64_t index) const;

    // Hands the entry's content to `sink` until its end; stops early when the sink
    // refuses a chunk. False when the reader failed (corrupt data, CRC error) or the
    // sink refused.
    bool read(std::uint64_t index, FunctionRef<bool(std::span<const char>)> sink);

private:
    struct Closer {
        void operator()(zip* archive) const;
    };

    explicit ZipArchive(zip* archive);

    std::unique_ptr<zip, Closer> archive_;
    std::vector<char> buffer_;
};

} // namespace orvane::launcher
