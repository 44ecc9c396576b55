// The scene renderer's "HUD" pass of every frame that has HUD content, over the font
// and atlas of HudFontTexture.

#include "scene/SceneRenderer.h"

#include <span>
#include <vector>

#include <orvane/frame/FrameResources.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/HudPass.h>
#include <orvane/render/RenderContext.h>

#include "hud/HudFrame.h"

namespace orvane::render {

// Lays the canvas out for the current extent on every call, so a resized output needs no
// invalidation; only the font and its atlas are kept between frames.
void SceneRenderer::addHud(RenderGraph& graph, FrameResources& frame, const HudCanvas& canvas,
    const FrameBindings& bindings, RGImage output, gpu::Format outputFormat, VkExtent2D extent)
{
    const std::vector<HudVertex> vertices = hudFrameVertices(hudFont_.font(), canvas, extent.width, extent.height);
    HudPassInputs inputs;
    // The sprites ask for the same Screen2D pipeline, so both passes share one per output format.
    inputs.pipeline = outputPipeline(OutputPass::Screen2D, outputFormat);
    inputs.bindings = bindings;
    inputs.atlas = graph.importImage("HudFontAtlas", hudFont_.atlas());
    inputs.output = output;
    inputs.outputFormat = outputFormat;
    inputs.vertices = frame.hudVertices.write(context_.gpu(), std::as_bytes(std::span(vertices)),
        DynamicBuffer::Kind::Vertex, sizeof(HudVertex), "HudVertices");
    // Counts vertices, not bytes: 12 vertices give 12 here, while the upload above spans 12 *
    // sizeof(HudVertex) bytes.
    inputs.vertexCount = static_cast<std::uint32_t>(vertices.size());
    addHudPass(graph, inputs);
}

} // namespace orvane::render
