#pragma once

// The frame driver: turns a scene, a camera and render settings into a frame, either
// presented on a window's PresentTarget (render) or drawn off-screen and read back
// (capture). It owns the frame builder that fills each frame's render graph, the
// framebuffer cache and two frame slots, so the CPU records one frame while the GPU
// may still work on the previous one; a slot is reused only after its last
// submission has completed. Every submitted frame, presented or captured, moves on to
// the other slot; a frame that ends before its submission keeps the slot.
//
// Failures: acquisition and presentation statuses become FrameResults; other Vulkan
// failures throw the device layer's exceptions (rhi::VulkanError, DeviceLostError),
// and so do the frame builder's and the render graph's. A frame whose recording threw
// leaves its slot ready for the next frame; when an image had been acquired, it is
// cleared and presented first, so the swapchain gets it back. capture returns its own
// checks as errors. The destructor never lets a failed wait escape.
//
// Lifetime: destroy every PresentTarget before the renderer and the renderer before
// its RenderContext. Threads: render, capture, waitIdle and invalidateAssetFile
// belong to the thread that owns the renderer; only parallel pass recording uses
// worker threads, and it ends inside the call.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <orvane/core/Error.h>
#include <orvane/frame/FrameResources.h>
#include <orvane/frame/FramebufferCache.h>
#include <orvane/frame/RGImage.h>
#include <orvane/render/CapturedImage.h>
#include <orvane/render/FrameStats.h>
#include <orvane/render/Fwd.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/renderer/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {
struct CameraView;
}

namespace orvane::render {

class FrameBuilder;

class ORVANE_RENDERER_API Renderer {
public:
    // Frames of `context` built by the scene renderer, whose pipelines are made here:
    // throws what their creation throws (a missing shader, rhi::VulkanError).
    explicit Renderer(RenderContext& context);
    // Frames of `context` built by `builder` (tests pass their own).
    Renderer(RenderContext& context, std::unique_ptr<FrameBuilder> builder);
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws into the target's next swapchain image and presents it. Recreates the
    // swapchain first when the target is dirty or has none; Skipped when that fails,
    // when the acquisition is out of date or no image comes within 20 ms.
    FrameResult render(PresentTarget& target, const Scene& scene, const CameraView& camera,
                       const RenderSettings& settings);

    // Renders one frame off-screen at `size` and reads it back (CapturedImage.h). Errors:
    // "invalid capture size WxH" for a side of 0 or above 16384 (before any GPU work),
    // "could not create a WxH capture target", "could not read the capture back".
    // Blocks until the GPU has finished the frame.
    std::expected<CapturedImage, Error> capture(const Scene& scene, const CameraView& camera, VkExtent2D size,
                                                const RenderSettings& settings);

    // Finishes both slots and waits until the device is idle.
    void waitIdle();
    // Drops what the GPU caches hold of the file at `path` (made lexically normal, with
    // forward slashes), after the GPU is idle; logs what it reloads.
    void invalidateAssetFile(const std::filesystem::path& path);

    const FrameStats& stats() const { return stats_; }

private:
    using ExtraPasses = std::function<void(RenderGraph&, RGImage)>;

    FrameResources& beginFrame();
    std::vector<gpu::CommandListHandle> record(FrameResources& frame, const Scene& scene, const CameraView& camera,
                                               const RenderSettings& settings, const BindlessTexture& output,
                                               const ExtraPasses& extra);
    // Submits the lists and tells the scene renderer whether the submission went through.
    void submit(FrameResources& frame, std::vector<gpu::CommandListHandle>& lists);
    void finish(FrameResources& frame);
    void advance();
    // After a recording failed: the slot's lists are free again, nothing is in flight,
    // and the scene renderer hears that the frame was not submitted.
    void abandonFrame(FrameResources& frame);
    // Gives an acquired image back to the swapchain after its frame failed: clears it,
    // consumes the slot's acquisition semaphore and presents it.
    void returnAcquiredImage(FrameResources& frame, PresentTarget& target, std::uint32_t imageIndex);

    RenderContext& context_;
    std::unique_ptr<FrameBuilder> sceneRenderer_;
    FramebufferCache framebufferCache_;
    // One graph for every frame, empty between frames: its storage is reused.
    std::unique_ptr<RenderGraph> graph_;
    std::array<FrameResources, kFrameSlots> frames_;
    std::uint32_t frameSlot_ = 0;
    std::uint64_t frameCounter_ = 0; // frames begun: presented and captured
    FrameStats stats_;
    std::chrono::steady_clock::time_point startTime_;
};

} // namespace orvane::render
