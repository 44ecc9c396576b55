/*
 * Adds light shafts to the scene in two full-screen passes. The first builds a half-size image
 * from scene colour and depth, and the second blends it onto the scene colour. They have to stay
 * in this order, because the second samples what the first writes.
 */
#include <orvane/passes/SunShaftsPass.h>

#include <algorithm>
#include <bit>

#include <orvane/frame/RenderGraph.h>

namespace orvane::render {

TransientImageDesc sunShaftsImage(std::uint32_t width, std::uint32_t height)
{
    // Each side is halved, rounded down and kept at 1 or more: 1281 by 720 gives 640 by 360.
    return {gpu::Format::RGBA16_FLOAT, std::max(1u, width / 2), std::max(1u, height / 2)};
}

PushWords sunShaftsWords(std::uint32_t colorIndex, std::uint32_t depthIndex)
{
    return std::bit_cast<PushWords>(PostPush{.colorImage = colorIndex, .depthImage = depthIndex});
}

PushWords sunShaftsAddWords(std::uint32_t shaftsIndex)
{
    // The shafts image travels in the colorImage word; depthImage keeps its default because this
    // pass is given no depth.
    return std::bit_cast<PushWords>(PostPush{.colorImage = shaftsIndex});
}

RGImage addSunShaftsPasses(RenderGraph& graph, const SunShaftsPassInputs& inputs)
{
    const RGImage shafts = graph.createImage("SunShafts", sunShaftsImage(inputs.width, inputs.height));
    graph.addRasterPass(
        "SunShafts",
        [&](PassBuilder& pass) {
            pass.writeColor(shafts, LoadOp::DontCare, glm::vec4(0.0f));
            pass.sample(inputs.sceneColor);
            pass.sample(inputs.sceneDepth);
        },
        [inputs](PassContext& context) {
            drawFullScreen(
                context, inputs.shafts, inputs.bindings, PassImages{inputs.sceneColor, inputs.sceneDepth},
                sunShaftsWords(context.bindlessIndex(inputs.sceneColor), context.bindlessIndex(inputs.sceneDepth)));
        });
    graph.addRasterPass(
        "SunShaftsAdd",
        [&](PassBuilder& pass) {
            // Load is required, as the additive blend needs the scene already there. The scene
            // colour is the target here, so it is not sampled as well.
            pass.writeColor(inputs.sceneColor, LoadOp::Load, glm::vec4(0.0f));
            pass.sample(shafts);
        },
        [inputs, shafts](PassContext& context) {
            drawFullScreen(context, inputs.add, inputs.bindings, PassImages{shafts},
                           sunShaftsAddWords(context.bindlessIndex(shafts)));
        });
    // This is the half-size image alone; the combined result is in inputs.sceneColor.
    return shafts;
}

std::array<PipelineDesc, 2> sunShaftsPipelines(const PipelineFormats& formats)
{
    // Only the second pipeline blends; the first overwrites its target.
    return {
        fullscreenPipeline("SunShafts", "postfx.vert", "postfx.shafts.frag", "PSShafts", formats.hdr),
        fullscreenPipeline("SunShaftsAdd", "postfx.vert", "postfx.shaftsadd.frag", "PSShaftsAdd", formats.hdr,
                           kBlendAdditive),
    };
}

} // namespace orvane::render
