/*
 * Fills the scene colour with a full-screen sky draw; earlier contents are declared DontCare, so
 * it belongs before the passes that load that image.
 */
#include <orvane/passes/SkyPass.h>

#include <orvane/frame/RenderGraph.h>

namespace orvane::render {

void addSkyPass(RenderGraph& graph, const SkyPassInputs& inputs)
{
    graph.addRasterPass(
        "Sky", [&](PassBuilder& pass) { pass.writeColor(inputs.sceneColor, LoadOp::DontCare, glm::vec4(0.0f)); },
        [inputs](PassContext& context) { drawFullScreen(context, inputs.pipeline, inputs.bindings, {}, PushWords{}); });
}

PipelineDesc skyPipeline(const PipelineFormats& formats)
{
    return fullscreenPipeline("Sky", "sky.vert", "sky.frag", "PSMain", formats.hdr);
}

} // namespace orvane::render
