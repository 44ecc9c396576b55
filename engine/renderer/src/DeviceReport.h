#pragma once

// The text of the device report (RenderContext::describeDevices) from the loader's
// version and the enumerated GPUs, apart from any instance, so the report can be
// checked with made-up GPUs. Exported for its tests only; not part of the
// renderer's interface.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include <orvane/renderer/Export.h>
#include <orvane/rhi/DeviceCandidate.h>

namespace orvane::render {

// A suitable GPU's entry ends with where its pipeline cache lives under `cacheDir`.
ORVANE_RENDERER_API std::string deviceReport(std::uint32_t loaderVersion,
                                             std::span<const rhi::DeviceCandidate> candidates,
                                             const std::filesystem::path& cacheDir);

} // namespace orvane::render
