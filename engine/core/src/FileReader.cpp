/*
 * Reads one regular file at offsets the caller gives; the reader owns the opened file and keeps
 * its path for error messages.
 */
#include <orvane/core/FileReader.h>

#include <utility>

#include "platform/RegularFile.h"

namespace orvane::fs {

Result<FileReader> FileReader::open(const std::filesystem::path& file)
{
    auto opened = std::make_unique<platform::RegularFile>(file);
    if (!opened->isOpen()) {
        return makeError("cannot open '{}' for reading", file.string());
    }
    return FileReader(std::move(opened), file);
}

FileReader::FileReader(std::unique_ptr<platform::RegularFile> file, std::filesystem::path path)
    : file_(std::move(file)),
      path_(std::move(path))
{
}

// Defaulted here, where RegularFile is a complete type, because destroying the unique_ptr needs
// one.
FileReader::~FileReader() = default;
FileReader::FileReader(FileReader&& other) noexcept = default;
FileReader& FileReader::operator=(FileReader&& other) noexcept = default;

Result<std::size_t> FileReader::read(std::uint64_t offset, std::span<char> out) const
{
    const std::int64_t count = file_->readAt(offset, std::as_writable_bytes(out));
    // Tested before the cast, which would turn a negative count into a huge size.
    if (count < 0) {
        return makeError("failed reading '{}'", path_.string());
    }
    return static_cast<std::size_t>(count);
}

} // namespace orvane::fs
