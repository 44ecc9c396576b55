#pragma once

// A file read piece by piece, for documents too large to hold whole beside what is
// built from them (a scene file read in two passes). Opening is readTextFile's:
// regular files only, links followed, and a FIFO, device or socket is refused without
// blocking. Reads are positional on the one open file, so every pass sees the same
// bytes even when the file's name is given to a new file meanwhile (atomic writes).
//
// Failures are error results with readTextFile's texts. Not thread-safe: one thread
// uses a reader at a time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include <orvane/core/Error.h>
#include <orvane/core/Export.h>

namespace orvane::platform {
class RegularFile;
} // namespace orvane::platform

namespace orvane::fs {

class ORVANE_CORE_API FileReader {
public:
    // "cannot open '<file>' for reading" for anything but a readable regular file.
    static Result<FileReader> open(const std::filesystem::path& file);
    ~FileReader();
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;

    // Up to out.size() bytes from `offset`: fewer only where the file ends, none past
    // its end; "failed reading '<file>'" when the system's read fails.
    Result<std::size_t> read(std::uint64_t offset, std::span<char> out) const;

private:
    FileReader(std::unique_ptr<platform::RegularFile> file, std::filesystem::path path);

    std::unique_ptr<platform::RegularFile> file_;
    std::filesystem::path path_;
};

} // namespace orvane::fs
