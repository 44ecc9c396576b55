/*
 * Writes the overlay's vertices to the frame's dynamic buffer and adds the pass that draws them.
 */
#include "overlay/FrameOverlayPass.h"

#include <span>

#include <orvane/frame/FrameResources.h>

namespace orvane::render {

void addFrameOverlayPass(RenderGraph& graph, FrameResources& frame, gpu::IDevice* device, const FrameOverlay& overlay,
                         OverlayPassInputs inputs)
{
    const std::span<const OverlayVertex> vertices = overlay.vertices();
    // The write has to precede addOverlayPass, whose inputs carry the buffer it returns. `inputs`
    // is this function's own copy.
    inputs.vertices = frame.overlayVertices.write(device, std::as_bytes(vertices), DynamicBuffer::Kind::Vertex,
                                                  sizeof(OverlayVertex), "OverlayVertices");
    inputs.vertexCount = static_cast<std::uint32_t>(vertices.size());
    addOverlayPass(graph, inputs);
}

} // namespace orvane::render
