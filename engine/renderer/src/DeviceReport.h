#pragma once

// The text of the device report (RenderContext::describeDevices) from the loader's
// version and the enumerated GPUs, apart from any instance, so the report can be
// checked with made-up GPUs. Exported for its tests only; not part of the
// renderer's interface.

#include <cstdint>
#include <span>
#include <string>

#include <orvane/renderer/Export.h>
#include <orvane/rhi/DeviceCandidate.h>

namespace orvane::render {

ORVANE_RENDERER_API std::string deviceReport(
    std::uint32_t loaderVersion, std::span<const rhi::DeviceCandidate> candidates);

} // namespace orvane::render
