#pragma once

// The device's pipeline cache kept between runs: one file per GPU model in the
// per-user cache folder, "pipelines/<vendor>-<device>.bin" (the two PCI ids in
// hexadecimal). The file is the driver's cache data behind a check of its own: a
// magic, the data's size and its FNV-1a, so that a short or damaged file is known
// before the driver sees it. The driver's header must name this GPU's vendor and
// device and carry its cache UUID (a driver update changes the UUID), or the file
// was written by another driver and is ignored. Exported for its tests only; not
// part of the renderer's interface.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <orvane/renderer/Export.h>
#include <orvane/rhi/Fwd.h>

namespace orvane::render {

ORVANE_RENDERER_API std::filesystem::path pipelineCacheFile(const std::filesystem::path& cacheDir,
                                                            const rhi::GpuCapabilities& caps);

// The driver's data in the file's bytes, or why the file cannot start this GPU's
// cache ("too short", "damaged", "written for another GPU or driver", ...).
struct PipelineCacheContents {
    std::vector<std::byte> data;
    std::optional<std::string> refusal;
};
ORVANE_RENDERER_API PipelineCacheContents unwrapPipelineCache(std::span<const std::uint8_t> file,
                                                              const rhi::GpuCapabilities& caps);
ORVANE_RENDERER_API std::vector<std::uint8_t> wrapPipelineCache(std::span<const std::byte> data);

// The data to start the device's cache from: empty when there is no file; a file
// that cannot be read or used gives one warning and is ignored.
ORVANE_RENDERER_API std::vector<std::byte> loadPipelineCache(const std::filesystem::path& file,
                                                             const rhi::GpuCapabilities& caps);
// Replaces the file atomically (a reader sees the old or the new file, whole);
// a failure is a warning, the next run starts cold.
ORVANE_RENDERER_API void savePipelineCache(const std::filesystem::path& file, std::span<const std::byte> data);

} // namespace orvane::render
