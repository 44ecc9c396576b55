#pragma once

// The services one RenderGraph::execute uses, filled by the frame driver for the
// frame it records. Pointers are not owned and must outlive the execute call.

#include <cstdint>
#include <functional>

#include <orvane/frame/Fwd.h>
#include <orvane/gpu/CommandList.h>

namespace orvane::render {

struct GraphRuntime {
    gpu::IDevice* device = nullptr; // makes framebuffers
    TransientImagePool* transientPool = nullptr; // the frame slot's; needed when the graph has transient images
    GpuProfiler* profiler = nullptr; // one timing scope per pass; null: no timing
    FramebufferCache* framebufferCache = nullptr; // null: every raster pass makes its framebuffer
    std::uint64_t frameNumber = 0; // ages cached framebuffers
    // Returns a new command list, already opened; empty: passes record serially.
    std::function<gpu::CommandListHandle()> newCommandList;
    bool allowParallel = true;
    std::uint32_t maxParallelLists = 8; // worker lists per parallel split, at most
    // The bindless table to flush for `frameSlot` once the transient images are
    // acquired and before the first pass records (and to end the frame's
    // registration block when execute returns or throws); null: the caller does.
    BindlessTable* bindless = nullptr;
    std::uint32_t frameSlot = 0;
};

} // namespace orvane::render
