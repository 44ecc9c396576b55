#pragma once

// What one frame slot of the frame driver owns, so nothing the GPU may still read is
// touched while that slot's previous frame is in flight: the command lists recorded
// for the frame (reused frame after frame), the frame's completion query, the
// image-acquisition semaphore, the per-frame data buffers the scene renderer fills,
// the binding sets of the five scene buffers, the slot's pool of render-graph images
// and its GPU timing. The frame driver begins a frame on
// the slot (waits for `completion` when `inFlight`, sets `listsUsed` to 0), the
// scene renderer writes the buffers and asks for the binding sets and command lists,
// and the frame driver submits and sets `completion` and `inFlight`.
//
// Everything is empty, null or zero after default construction (the frame driver
// makes the pool and the profiler). Members are destroyed in reverse order: the
// profiler, the pool, the binding sets, the buffers from last to first, the
// semaphore, the completion query, then the command lists.
//
// Failures throw rhi::VulkanError: the buffers' (DynamicBuffer.h), "could not create
// the frame binding set" (VK_ERROR_INITIALIZATION_FAILED) and "could not create a
// command list" (VK_ERROR_OUT_OF_DEVICE_MEMORY); the slot keeps what it held. One
// thread uses a slot's buffers, binding set and nextList at a time; the lists handed
// out may be recorded on other threads.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <orvane/frame/BinarySemaphore.h>
#include <orvane/frame/DynamicBuffer.h>
#include <orvane/frame/Export.h>
#include <orvane/frame/GpuProfiler.h>
#include <orvane/frame/TransientImagePool.h>
#include <orvane/gpu/BindingSet.h>
#include <orvane/gpu/CommandList.h>
#include <orvane/gpu/Query.h>
#include <orvane/gpu/Sampler.h>

namespace orvane::render {

// Frames the frame driver keeps in flight at once, one set of FrameResources each.
inline constexpr std::uint32_t kFrameSlots = 2;

// Upload memory of the frame's command lists is taken in chunks of this size.
inline constexpr std::uint64_t kFrameListUploadChunk = 64 * 1024;

struct ORVANE_FRAME_API FrameResources {
    // The binding set of the scene buffers for `layout` (the render context's frame
    // layout): slot 0 frameConstants, slots 1 to 4 frameObjects, frameJoints,
    // framePointLights and frameLightGrid, 32 bytes of push constants, and the four
    // `samplers` at slot 5. Sets for two sampler lists (the render context's
    // samplers() and untexturedSamplers()) are kept side by side; each is made again
    // only when one of the five buffers was replaced (a buffer grew). The layout is
    // taken to be the same on every call. The five buffers must have been written.
    gpu::IBindingSet* bindingSet(gpu::IDevice* device, gpu::IBindingLayout* layout,
                                 const std::array<gpu::SamplerHandle, 4>& samplers);

    // The frame's next command list, opened for recording: one of `lists` when this
    // frame has not used them all, a new one otherwise.
    gpu::CommandListHandle nextList(gpu::IDevice* device);

    std::vector<gpu::CommandListHandle> lists;
    std::uint64_t listsUsed = 0; // lists handed out this frame
    gpu::EventQueryHandle completion; // set after the frame's submission
    bool inFlight = false; // submitted, completion not yet waited on
    BinarySemaphore imageAcquired; // "ImageAcquired": signalled by swapchain acquisition

    DynamicBuffer frameConstants; // "FrameConstants": constant, at least 3120 bytes
    DynamicBuffer frameObjects; // "FrameObjects": structured, stride 208
    DynamicBuffer frameJoints; // "FrameJoints": structured, stride 64
    DynamicBuffer framePointLights; // "FramePointLights": structured, stride 64
    DynamicBuffer frameLightGrid; // "FrameLightGrid": structured, stride 4
    DynamicBuffer overlayVertices; // "OverlayVertices": vertex, at least 16 bytes
    DynamicBuffer hudVertices; // "HudVertices": vertex, at least 32 bytes
    DynamicBuffer spriteVertices; // "SpriteVertices": vertex, at least 32 bytes
    DynamicBuffer particleVertices; // "ParticleVertices": vertex, at least 36 bytes

    struct FrameBindingSet {
        gpu::BindingSetHandle set;
        // The buffers of frameConstants, frameObjects, frameJoints, framePointLights
        // and frameLightGrid, and the samplers, that the set was made for. The set
        // holds them, so a replaced buffer's address cannot come back while the key
        // names it.
        std::array<gpu::IBuffer*, 5> buffers{};
        std::array<gpu::ISampler*, 4> samplers{};
    };
    // The last two sampler lists asked for, the most recent first.
    std::array<FrameBindingSet, 2> frameBindingSets;

    std::unique_ptr<TransientImagePool> transientImages; // the slot's render-graph images
    std::unique_ptr<GpuProfiler> profiler; // the slot's GPU timing
};

} // namespace orvane::render
