#pragma once

// The frame's overlay on the GPU: its vertices uploaded into the frame slot's
// "OverlayVertices" buffer and the "Overlay" pass drawing them. The scene renderer
// calls it only for an overlay with vertices. Throws rhi::VulkanError when the
// buffer cannot be made or mapped.

#include <orvane/frame/Fwd.h>
#include <orvane/gpu/Fwd.h>
#include <orvane/passes/OverlayPass.h>

#include "overlay/FrameOverlay.h"

namespace orvane::render {

// `inputs` carries everything but the vertex buffer and count, which this fills in.
void addFrameOverlayPass(RenderGraph& graph, FrameResources& frame, gpu::IDevice* device, const FrameOverlay& overlay,
                         OverlayPassInputs inputs);

} // namespace orvane::render
