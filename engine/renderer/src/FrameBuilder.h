#pragma once

// What the frame driver asks of whoever fills a frame: add every pass of one view of
// the scene to the frame's render graph, ending in `output` (an imported image of
// `outputFormat` and `extent`), and report what was drawn. The graph is executed after
// build returns, so a pass keeps what it needs inside its own closures. `time` is in
// seconds since the frame driver started. Exceptions leave the frame driver's call;
// the graph is then not executed. After every build the frame driver reports once
// whether the frame was submitted to the GPU, so work handed out for the frame counts
// as done only when it was. Called on the thread that owns the renderer.

#include <cstdint>

#include <vulkan/vulkan_core.h>

#include <orvane/frame/FrameResources.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/gpu/Format.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/Fwd.h>

namespace orvane::render {

class FrameBuilder {
public:
    virtual ~FrameBuilder() = default;

    // A frame begins on frame slot `slot`: the frame driver has waited for the slot's
    // earlier frame, so nothing that frame read is in use on the GPU any more.
    virtual void beginFrame(std::uint32_t /*slot*/) {}

    virtual SceneDrawStats build(RenderGraph& graph, FrameResources& frame, const Scene& scene,
                                 const CameraView& camera, const RenderSettings& settings, RGImage output,
                                 gpu::Format outputFormat, VkExtent2D extent, double time) = 0;

    // The frame of the last build was submitted (true), or its recording or submission
    // failed (false). Must not throw.
    virtual void frameSubmitted(bool /*submitted*/) {}
};

} // namespace orvane::render
