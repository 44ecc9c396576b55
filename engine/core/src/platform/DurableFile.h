#pragma once

// Writing a file so that it survives a power loss: the part of the atomic write
// that needs the operating system's own calls.

#include <cstddef>
#include <filesystem>
#include <span>

namespace orvane::platform {

enum class DurableWriteStatus { Ok, OpenFailed, WriteFailed };

// Creates or truncates `file` and writes all bytes through to the disk before
// returning. A symbolic link standing at `file` is replaced, never written through.
// When `replacing` exists, the new file gets its access rights (it is about to take
// its place); otherwise the platform's defaults for a new file.
DurableWriteStatus writeFileDurably(const std::filesystem::path& file, std::span<const std::byte> data,
                                    const std::filesystem::path& replacing);

// Creates a new file that only its owner may read or write, named `prefix` plus six
// random characters, and writes all bytes through to the disk. It never opens an
// existing file or follows a link. The created file's path, or empty on failure (with
// nothing left behind).
std::filesystem::path writePrivateFileDurably(const std::filesystem::path& prefix, std::span<const std::byte> data);

// Writes all bytes to the open descriptor and through to the disk; false on failure.
bool writeAllDurably(int descriptor, std::span<const std::byte> data);

// Makes a rename inside `folder` durable. Failures are ignored: the rename itself
// has already succeeded.
void syncFolder(const std::filesystem::path& folder);

} // namespace orvane::platform
