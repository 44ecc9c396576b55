/*
 * Lays the canvas out as vertices, uploads them to this frame's buffer and wires one graph pass
 * that draws them with the font atlas onto the output.
 */
#include "scene/HudFeature.h"

#include <span>
#include <vector>

#include <orvane/frame/FrameResources.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/HudPass.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/RenderSettings.h>

#include "hud/HudFrame.h"
#include "scene/FrameHandles.h"

namespace orvane::render {

void HudFeature::addPass(FrameHandles& frame)
{
    const VkExtent2D extent = frame.extent;
    // Dereferences the canvas unchecked; the HUD row's condition guarantees it is set and not
    // empty.
    const std::vector<HudVertex> vertices =
        hudFrameVertices(font_.font(), *frame.settings.hud, extent.width, extent.height);
    HudPassInputs inputs;
    inputs.pipeline = frame.renderer.outputPipeline(screen2DPipeline, frame.outputFormat);
    inputs.bindings = frame.bindings;
    inputs.atlas = frame.graph.importImage("HudFontAtlas", font_.atlas());
    inputs.output = frame.output;
    inputs.outputFormat = frame.outputFormat;
    // The local vector ends with this call, so the pass is given the buffer written here, not the
    // vector.
    inputs.vertices = frame.frame.hudVertices.write(frame.context.gpu(), std::as_bytes(std::span(vertices)),
                                                    DynamicBuffer::Kind::Vertex, sizeof(HudVertex), "HudVertices");
    inputs.vertexCount = static_cast<std::uint32_t>(vertices.size());
    addHudPass(frame.graph, inputs);
}

} // namespace orvane::render
