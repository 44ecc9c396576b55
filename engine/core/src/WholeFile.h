#pragma once

// The one whole-file read behind every reader of the core: the size read on the open
// file, the cap checked before anything is allocated, then exactly that many bytes.

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <span>

#include <orvane/core/Error.h>

#include "platform/RegularFile.h"

namespace orvane::fs {

// Reads the open `stream` whole; messages name `file`. A closed stream is "cannot open
// '<file>' for reading", with the system's reason when it refused a file that is there.
template <typename Container>
Result<Container> readWholeFile(platform::RegularFile& stream, const std::filesystem::path& file,
                                std::uint64_t maxBytes)
{
    if (!stream.isOpen() && stream.openError() != 0) {
        return makeError("cannot open '{}' for reading: {}", file.string(), std::strerror(stream.openError()));
    }
    if (!stream.isOpen()) {
        return makeError("cannot open '{}' for reading", file.string());
    }
    const std::int64_t size = stream.size();
    if (size < 0) {
        return makeError("cannot determine size of '{}'", file.string());
    }
    if (static_cast<std::uint64_t>(size) > maxBytes) {
        return makeError("'{}' is too large ({} bytes, at most {})", file.string(), size, maxBytes);
    }
    Container content;
    try {
        content.resize(static_cast<std::size_t>(size));
    } catch (const std::exception&) {
        return makeError("failed reading '{}'", file.string());
    }
    if (!stream.readExactly(std::as_writable_bytes(std::span(content)))) {
        return makeError("failed reading '{}'", file.string());
    }
    return content;
}

} // namespace orvane::fs
