/*
 * Converts the scene colour to the target in one full-screen pass steered by push words. Bloom is
 * optional, and when it is off its flag, image index and strength are all zero together. The
 * target's format decides whether the shader has to encode its output.
 */
#include <orvane/passes/TonemapPass.h>

#include <algorithm>
#include <bit>

#include <orvane/frame/RenderGraph.h>
#include <orvane/frame/SrgbFormat.h>

namespace orvane::render {

PushWords tonemapWords(const TonemapPassInputs& inputs, std::uint32_t colorIndex, std::uint32_t bloomIndex)
{
    // Requiring a level as well as an image also keeps the division for the weight below away from
    // zero.
    const bool bloom = inputs.bloom.valid() && inputs.bloomLevels > 0;
    std::uint32_t flags = 0;
    if (!isSrgbFormat(inputs.targetFormat)) {
        flags |= kTonemapEncodeOutput;
    }
    if (bloom) {
        flags |= kTonemapBloom;
    }
    if (inputs.fxaa) {
        flags |= kTonemapAntiAliasing;
    }
    // NaN settings become 0 rather than reaching the shader.
    const auto unit = [](float value) { return std::clamp(value > 0.0f ? value : 0.0f, 0.0f, 1.0f); };
    // Clamped to 0 to 1: an intensity of 1.5 is sent as 1 and -0.2 as 0. Exposure, in contrast, is
    // passed on as given.
    const float strength = bloom ? unit(inputs.bloomIntensity) : 0.0f;
    // Five levels give 0.2, so the weights of all levels add up to 1.
    const float weight = bloom ? 1.0f / static_cast<float>(inputs.bloomLevels) : 1.0f;
    return std::bit_cast<PushWords>(TonemapPush{.colorImage = colorIndex,
                                                .bloomImage = bloom ? bloomIndex : 0u,
                                                .flags = flags,
                                                .exposure = inputs.exposure,
                                                .bloomStrength = strength,
                                                .vignette = unit(inputs.vignette),
                                                .bloomWeight = weight});
}

void addTonemapPass(RenderGraph& graph, const TonemapPassInputs& inputs)
{
    graph.addRasterPass(
        "Tonemap",
        [&](PassBuilder& pass) {
            pass.sample(inputs.color);
            if (inputs.bloom.valid()) {
                pass.sample(inputs.bloom);
            }
            pass.writeColor(inputs.target, LoadOp::DontCare, glm::vec4(0.0f));
        },
        [inputs](PassContext& context) {
            // A valid bloom image is declared and indexed even with zero levels; tonemapWords then
            // drops the index.
            const std::uint32_t bloomIndex = inputs.bloom.valid() ? context.bindlessIndex(inputs.bloom) : 0u;
            PassImages images{inputs.color};
            // Bloom goes in slot 2, leaving slot 1 to the placeholder.
            images[2] = inputs.bloom;
            drawFullScreen(context, inputs.pipeline, inputs.bindings, images,
                           tonemapWords(inputs, context.bindlessIndex(inputs.color), bloomIndex));
        });
}

PipelineDesc tonemapPipeline()
{
    return describePipeline("Tonemap", "tonemap.vert", "tonemap.frag", kVertexLayoutNone, kCullNone);
}

} // namespace orvane::render
