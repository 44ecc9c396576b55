/*
 * Computes ambient occlusion in two full-screen passes. The first derives a half-size raw image
 * from scene depth; the second blurs it into a full-size image, reading depth again. The raw image
 * links the two, and the caller gets both handles.
 */
#include <orvane/passes/SsaoPass.h>

#include <algorithm>
#include <bit>

#include <orvane/frame/RenderGraph.h>

namespace orvane::render {

PushWords ssaoWords(std::uint32_t depthIndex, float radius, float power)
{
    return std::bit_cast<PushWords>(OcclusionPush{.depthImage = depthIndex, .radius = radius, .power = power});
}

PushWords ssaoBlurWords(std::uint32_t depthIndex, std::uint32_t rawIndex)
{
    return std::bit_cast<PushWords>(OcclusionBlurPush{.depthImage = depthIndex, .occlusionImage = rawIndex});
}

SsaoImages addSsaoPasses(RenderGraph& graph, const SsaoPassInputs& inputs)
{
    SsaoImages images;
    // Halving rounds down, so 1921 by 1081 gives 960 by 540; the lower limit of 1 keeps a
    // one-pixel side from becoming zero.
    images.raw = graph.createImage(
        "SSAORaw", {gpu::Format::R8_UNORM, std::max(1u, inputs.width / 2), std::max(1u, inputs.height / 2)});
    images.occlusion = graph.createImage("SSAO", {gpu::Format::R8_UNORM, inputs.width, inputs.height});

    graph.addRasterPass(
        "SSAO",
        [&](PassBuilder& pass) {
            // DontCare is enough because the full-screen draw rewrites the image.
            pass.writeColor(images.raw, LoadOp::DontCare, glm::vec4(0.0f));
            pass.sample(inputs.sceneDepth);
        },
        [inputs](PassContext& context) {
            const PassImages passImages{inputs.sceneDepth};
            drawFullScreen(context, inputs.occlusion, inputs.bindings, passImages,
                           ssaoWords(context.bindlessIndex(inputs.sceneDepth), inputs.radius, inputs.power));
        });
    graph.addRasterPass(
        "SSAOBlur",
        [&](PassBuilder& pass) {
            pass.writeColor(images.occlusion, LoadOp::DontCare, glm::vec4(0.0f));
            pass.sample(images.raw);
            pass.sample(inputs.sceneDepth);
        },
        [inputs, raw = images.raw](PassContext& context) {
            // Depth in slot 0 and raw in slot 1 are the same images the push words index. raw is
            // captured by value, as the local images may be gone when this runs.
            const PassImages passImages{inputs.sceneDepth, raw};
            drawFullScreen(context, inputs.blur, inputs.bindings, passImages,
                           ssaoBlurWords(context.bindlessIndex(inputs.sceneDepth), context.bindlessIndex(raw)));
        });
    return images;
}

std::array<PipelineDesc, 2> ssaoPipelines(const PipelineFormats& formats)
{
    // formats.occlusion has to match the R8_UNORM images that addSsaoPasses creates.
    return {
        fullscreenPipeline("SSAO", "ssao.vert", "ssao.frag", "PSOcclusion", formats.occlusion),
        fullscreenPipeline("SSAOBlur", "ssao.vert", "ssao.blur.frag", "PSBlur", formats.occlusion),
    };
}

} // namespace orvane::render
