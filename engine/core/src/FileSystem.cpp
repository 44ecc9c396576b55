#include <orvane/core/FileSystem.h>

#include <exception>
#include <limits>
#include <system_error>

#include <orvane/core/ProjectPath.h>

#include "platform/DurableFile.h"
#include "platform/RegularFile.h"

namespace orvane::fs {
namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

template <typename Container>
Result<Container> readWholeFile(const std::filesystem::path& file, std::uint64_t maxBytes)
{
    // Only regular files: a folder, FIFO, device or socket is refused like a missing
    // file, without blocking, since projects and their files come from other people.
    platform::RegularFile stream(file);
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

// A link at the target is replaced by the rename and a folder makes the rename fail,
// but a FIFO, device or socket there is something the user did not ask to replace.
Result<void> refuseSpecialFile(const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
    if (error || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status) ||
        std::filesystem::is_symlink(status) || std::filesystem::is_directory(status)) {
        return {};
    }
    return makeError("'{}' is not a regular file", file.string());
}

// Renames a fully written temporary file over the target and makes that durable; on
// failure the temporary goes away and the target stays as it was.
Result<void> replaceWith(const std::filesystem::path& temporary, const std::filesystem::path& file)
{
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return makeError("cannot replace '{}'", file.string());
    }
    platform::syncFolder(file.parent_path());
    return {};
}

} // namespace

Result<std::string> readTextFile(const std::filesystem::path& file)
{
    return readWholeFile<std::string>(file, kNoLimit);
}

Result<std::vector<std::uint8_t>> readBinaryFile(const std::filesystem::path& file)
{
    return readWholeFile<std::vector<std::uint8_t>>(file, kNoLimit);
}

Result<std::string> readTextFile(const std::filesystem::path& file, std::uint64_t maxBytes)
{
    return readWholeFile<std::string>(file, maxBytes);
}

Result<std::vector<std::uint8_t>> readBinaryFile(const std::filesystem::path& file, std::uint64_t maxBytes)
{
    return readWholeFile<std::vector<std::uint8_t>>(file, maxBytes);
}

Result<std::string> readProjectFile(const std::filesystem::path& projectRoot, const std::filesystem::path& file,
                                    std::uint64_t maxBytes)
{
    const Result<std::filesystem::path> resolved = resolveInsideProject(projectRoot, file);
    if (!resolved) {
        return std::unexpected(resolved.error());
    }
    return readWholeFile<std::string>(file, maxBytes);
}

Result<void> writeFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> data)
{
    const std::filesystem::path parent = file.parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) {
            return makeError("cannot create directory '{}': {}", parent.string(), error.message());
        }
    }

    if (auto refused = refuseSpecialFile(file); !refused) {
        return refused;
    }

    std::filesystem::path temporary = file;
    temporary += ".tmp";
    switch (platform::writeFileDurably(temporary, std::as_bytes(data), file)) {
    case platform::DurableWriteStatus::Ok:
        break;
    case platform::DurableWriteStatus::OpenFailed:
        return makeError("cannot open '{}' for writing", temporary.string());
    case platform::DurableWriteStatus::WriteFailed: {
        // A full disk leaves a partial temporary: it must not stay beside the target.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return makeError("failed writing '{}'", temporary.string());
    }
    }

    return replaceWith(temporary, file);
}

Result<void> writePrivateFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> data)
{
    if (auto refused = refuseSpecialFile(file); !refused) {
        return refused;
    }
    std::filesystem::path prefix = file;
    prefix += ".tmp.";
    const std::filesystem::path temporary = platform::writePrivateFileDurably(prefix, std::as_bytes(data));
    if (temporary.empty()) {
        return makeError("cannot write '{}'", file.string());
    }
    return replaceWith(temporary, file);
}

Result<void> writeTextFileAtomic(const std::filesystem::path& file, std::string_view text)
{
    return writeFileAtomic(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<void> writeProjectFile(const std::filesystem::path& projectRoot, const std::filesystem::path& file,
                              std::string_view text)
{
    const Result<std::filesystem::path> target = resolveInsideProject(projectRoot, file);
    if (!target) {
        return std::unexpected(target.error());
    }
    return writeTextFileAtomic(*target, text);
}

} // namespace orvane::fs
