/*
 * Draws the grid as a full-screen, alpha-blended layer over the scene colour. The colour is loaded
 * so the scene stays beneath it, and the depth is declared as read only, so the pass leaves it
 * unchanged.
 */
#include <orvane/passes/GridPass.h>

#include <orvane/frame/RenderGraph.h>

namespace orvane::render {

void addGridPass(RenderGraph& graph, const GridPassInputs& inputs)
{
    graph.addRasterPass(
        "Grid",
        [&](PassBuilder& pass) {
            pass.writeColor(inputs.sceneColor, LoadOp::Load, glm::vec4(0.0f));
            pass.readDepth(inputs.sceneDepth);
        },
        [inputs](PassContext& context) { drawFullScreen(context, inputs.pipeline, inputs.bindings, {}, PushWords{}); });
}

PipelineDesc gridPipeline(const PipelineFormats& formats)
{
    return shadedPipeline("Grid", "grid.vert", "grid.frag", kVertexLayoutNone, kCullNone, kBlendAlpha, formats);
}

} // namespace orvane::render
