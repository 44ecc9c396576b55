/*
 * Stores the driver's pipeline cache data behind a small envelope and checks it on the way back.
 * Saving wraps the data and writes it atomically; loading tests existence and size, reads the
 * file, then has unwrapPipelineCache check the envelope before the driver's header. Problems end
 * in a warning or an empty result, which starts the cache cold. wrapPipelineCache and
 * unwrapPipelineCache must agree on every offset.
 */
#include "PipelineCacheFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include <orvane/core/FileSystem.h>
#include <orvane/core/Fnv1a.h>
#include <orvane/core/Log.h>
#include <orvane/rhi/GpuCapabilities.h>

namespace orvane::render {
namespace {

// Changing any of these bytes makes unwrapPipelineCache refuse the files saved before.
constexpr std::array<char, 8> kPipelineCacheMagic{'O', 'R', 'V', 'P', 'S', 'O', '0', '1'};
// Magic, data size, FNV-1a of the data.
constexpr std::size_t kEnvelopeBytes = kPipelineCacheMagic.size() + 2 * sizeof(std::uint64_t);
// The driver's own header: size, version, vendor, device, cache UUID.
constexpr std::size_t kDriverHeaderBytes = 4 * sizeof(std::uint32_t) + VK_UUID_SIZE;
// Far above what a driver keeps for an engine's pipelines; a larger file is not read.
constexpr std::uintmax_t kMaxPipelineCacheFileBytes = 512ull << 20;

std::uint64_t fnv1aOf(std::span<const std::byte> data)
{
    std::uint64_t hash = kFnv1aOffsetBasis;
    for (const std::byte byte : data) {
        hash = fnv1aStep(hash, static_cast<std::uint8_t>(byte));
    }
    return hash;
}

// Copies the bytes because the offset need not be aligned for T. Nothing is checked here: the
// caller must have made sure that offset + sizeof(T) lies within the span. Values are read in the
// machine's own byte order.
template <typename T>
T readAt(std::span<const std::byte> bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Returns the reason for a refusal, or nothing when the header fits this GPU. The length check
// comes first because the reads after it reach up to byte 32.
std::optional<std::string> driverHeaderRefusal(std::span<const std::byte> data, const rhi::GpuCapabilities& caps)
{
    if (data.size() < kDriverHeaderBytes) {
        return "its data is too short for a pipeline cache";
    }
    const auto headerSize = readAt<std::uint32_t>(data, 0);
    const auto version = readAt<std::uint32_t>(data, 4);
    // A header longer than the known 32 bytes is accepted as long as the data holds it.
    if (headerSize < kDriverHeaderBytes || headerSize > data.size() ||
        version != VK_PIPELINE_CACHE_HEADER_VERSION_ONE) {
        return "its data is no pipeline cache";
    }
    // The UUID follows four 32-bit fields, hence byte 16.
    std::array<std::uint8_t, VK_UUID_SIZE> uuid{};
    std::memcpy(uuid.data(), data.data() + 16, uuid.size());
    if (readAt<std::uint32_t>(data, 8) != caps.vendorId || readAt<std::uint32_t>(data, 12) != caps.deviceId ||
        uuid != caps.pipelineCacheUuid) {
        return "it was written for another GPU or driver";
    }
    return std::nullopt;
}

} // namespace

std::filesystem::path pipelineCacheFile(const std::filesystem::path& cacheDir, const rhi::GpuCapabilities& caps)
{
    // Four digits are a minimum: 0x2b becomes 002b. The driver version is not in the name, so
    // after a driver update the next save replaces the same file.
    return cacheDir / "pipelines" / fmt::format("{:04x}-{:04x}.bin", caps.vendorId, caps.deviceId);
}

PipelineCacheContents unwrapPipelineCache(std::span<const std::uint8_t> file, const rhi::GpuCapabilities& caps)
{
    const std::span<const std::byte> bytes = std::as_bytes(file);
    // Guards the fixed reads below, which need 24 bytes: 8 of magic, 8 of size and 8 of hash.
    if (bytes.size() < kEnvelopeBytes) {
        return {{}, "it is too short"};
    }
    if (!std::equal(kPipelineCacheMagic.begin(), kPipelineCacheMagic.end(), file.begin())) {
        return {{}, "it is no pipeline cache of this engine"};
    }
    const auto size = readAt<std::uint64_t>(bytes, kPipelineCacheMagic.size());
    const auto hash = readAt<std::uint64_t>(bytes, kPipelineCacheMagic.size() + sizeof(std::uint64_t));
    const std::span<const std::byte> data = bytes.subspan(kEnvelopeBytes);
    // The sizes must be equal, so extra bytes at the end are refused like missing ones. Comparing
    // them first also skips the hash when they differ.
    if (size != data.size() || hash != fnv1aOf(data)) {
        return {{}, "it is damaged or cut short"};
    }
    if (std::optional<std::string> refusal = driverHeaderRefusal(data, caps)) {
        return {{}, std::move(refusal)};
    }
    return {{data.begin(), data.end()}, std::nullopt};
}

std::vector<std::uint8_t> wrapPipelineCache(std::span<const std::byte> data)
{
    // For 100 bytes of data the file has 124: magic at 0, size at 8, hash at 16 and data from 24.
    std::vector<std::uint8_t> file(kEnvelopeBytes + data.size());
    // Fixed at 64 bits, whatever the width of size_t, because unwrapPipelineCache reads it back as
    // such.
    const std::uint64_t size = data.size();
    const std::uint64_t hash = fnv1aOf(data);
    std::memcpy(file.data(), kPipelineCacheMagic.data(), kPipelineCacheMagic.size());
    std::memcpy(file.data() + kPipelineCacheMagic.size(), &size, sizeof(size));
    std::memcpy(file.data() + kPipelineCacheMagic.size() + sizeof(size), &hash, sizeof(hash));
    std::memcpy(file.data() + kEnvelopeBytes, data.data(), data.size());
    return file;
}

std::vector<std::byte> loadPipelineCache(const std::filesystem::path& file, const rhi::GpuCapabilities& caps)
{
    std::error_code error;
    // An error during this check also counts as no file and gives no warning.
    if (!std::filesystem::exists(file, error)) {
        return {};
    }
    // When the size cannot be found out, the file is not refused here; the read below decides.
    if (const std::uintmax_t size = std::filesystem::file_size(file, error);
        !error && size > kMaxPipelineCacheFileBytes) {
        log::warn("Renderer", "ignoring the pipeline cache {}: it is too large ({} bytes)", file.string(), size);
        return {};
    }
    const Result<std::vector<std::uint8_t>> bytes = fs::readBinaryFile(file);
    if (!bytes) {
        log::warn("Renderer", "ignoring the pipeline cache {}: {}", file.string(), bytes.error().message);
        return {};
    }
    PipelineCacheContents contents = unwrapPipelineCache(*bytes, caps);
    if (contents.refusal) {
        log::warn("Renderer", "ignoring the pipeline cache {}: {}", file.string(), *contents.refusal);
    }
    // A refusal leaves the data empty, so both outcomes return here. The move is written out
    // because a member is not moved implicitly.
    return std::move(contents.data);
}

void savePipelineCache(const std::filesystem::path& file, std::span<const std::byte> data)
{
    std::error_code error;
    // The error is not looked at: if the folder could not be made, the write below fails and gives
    // the warning.
    std::filesystem::create_directories(file.parent_path(), error);
    // A temporary file of its own, so two programs closing at once cannot mix their writes.
    if (const Result<void> written = fs::writePrivateFileAtomic(file, wrapPipelineCache(data)); !written) {
        log::warn("Renderer", "could not save the pipeline cache {}: {}", file.string(), written.error().message);
    }
}

} // namespace orvane::render
