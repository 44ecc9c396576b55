/*
 * Smooths the edges of the tone-mapped image with one full-screen draw from "LDR" into the output.
 */
#include <orvane/passes/FxaaPass.h>

#include <bit>

#include <orvane/frame/RenderGraph.h>
#include <orvane/frame/SrgbFormat.h>

namespace orvane::render {

PushWords fxaaWords(std::uint32_t ldrIndex, gpu::Format outputFormat)
{
    // The flag is 1 when the output encodes sRGB itself, the reverse of the encode flag in
    // hudWords.
    return std::bit_cast<PushWords>(
        AntiAliasingPush{.ldrImage = ldrIndex, .srgbOutput = isSrgbFormat(outputFormat) ? 1u : 0u});
}

void addFxaaPass(RenderGraph& graph, const FxaaPassInputs& inputs)
{
    graph.addRasterPass(
        "FXAA",
        [&](PassBuilder& pass) {
            pass.sample(inputs.ldr);
            pass.writeColor(inputs.output, LoadOp::DontCare, glm::vec4(0.0f));
        },
        [inputs](PassContext& context) {
            drawFullScreen(context, inputs.pipeline, inputs.bindings, PassImages{inputs.ldr},
                           fxaaWords(context.bindlessIndex(inputs.ldr), inputs.outputFormat));
        });
}

PipelineDesc fxaaPipeline()
{
    // No colour format is given here, since the pass draws into whatever format the output has.
    return describePipeline("FXAA", "fxaa.vert", "fxaa.frag", kVertexLayoutNone, kCullNone);
}

} // namespace orvane::render
