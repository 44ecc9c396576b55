/*
 * Renders a depth-guided blur of the scene colour into a new image in one full-screen draw. The
 * scene colour itself is only sampled, so later passes see the blur only if the caller passes on
 * the returned image.
 */
#include <orvane/passes/DepthOfFieldPass.h>

#include <bit>

#include <orvane/frame/RenderGraph.h>

namespace orvane::render {

PushWords depthOfFieldWords(std::uint32_t colorIndex, std::uint32_t depthIndex)
{
    return std::bit_cast<PushWords>(PostPush{.colorImage = colorIndex, .depthImage = depthIndex});
}

RGImage addDepthOfFieldPass(RenderGraph& graph, const DepthOfFieldPassInputs& inputs)
{
    const RGImage blurred = graph.createImage("DepthOfField", {gpu::Format::RGBA16_FLOAT, inputs.width, inputs.height});
    graph.addRasterPass(
        "DepthOfField",
        [&](PassBuilder& pass) {
            // The old contents can be dropped because the full-screen draw covers the whole image.
            pass.writeColor(blurred, LoadOp::DontCare, glm::vec4(0.0f));
            pass.sample(inputs.sceneColor);
            pass.sample(inputs.sceneDepth);
        },
        [inputs](PassContext& context) {
            // The images are listed colour first, then depth, the same order as the two indices in
            // the push words.
            drawFullScreen(
                context, inputs.pipeline, inputs.bindings, PassImages{inputs.sceneColor, inputs.sceneDepth},
                depthOfFieldWords(context.bindlessIndex(inputs.sceneColor), context.bindlessIndex(inputs.sceneDepth)));
        });
    return blurred;
}

PipelineDesc depthOfFieldPipeline(const PipelineFormats& formats)
{
    return fullscreenPipeline("DepthOfField", "postfx.vert", "postfx.dof.frag", "PSDepthOfField", formats.hdr);
}

} // namespace orvane::render
