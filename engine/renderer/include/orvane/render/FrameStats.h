#pragma once

// What a frame came to (FrameResult) and the renderer's figures of its last frames
// (FrameStats), which the editor's profiler and the headless tools show. Plain values.
// The device layer's Device.h brings the Vulkan C header (VkExtent2D, the memory
// figures); Vulkan-Hpp stays out.

#include <cstdint>
#include <vector>

#include <orvane/frame/GpuProfiler.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/rhi/Device.h>

namespace orvane::render {

enum class FrameResult : std::uint32_t {
    Rendered = 0,
    Skipped = 1, // nothing presented this time (no swapchain yet, no image in time, out of date)
    SurfaceLost = 2,
};

// All zero at construction. GPU figures arrive when a frame slot is finished: two
// frames after the frame they describe, or at waitIdle.
struct FrameStats {
    std::uint64_t frameNumber = 0; // frames counted after the last presented one
    double cpuMs = 0.0; // acquisition to submission of the last presented frame
    double gpuMs = 0.0; // GPU time of the last finished frame slot
    std::vector<GpuTiming> gpuTimings; // per pass, of the last finished frame slot
    SceneDrawStats draw; // of the last recorded frame
    rhi::Device::MemoryUsage memory; // device-local, after the last presented frame
    VkExtent2D extent{}; // swapchain size of the last presented frame
};

} // namespace orvane::render
