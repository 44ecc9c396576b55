/*
 * Builds the bloom chain as a run of render graph passes over ever smaller half-float images. The
 * sizes are worked out first, then one image is created per size. The down passes fill those
 * images from largest to smallest, and the up passes walk back, adding each level onto the next
 * larger one. The image that ends up holding the sum is the first, which is handed back with the
 * level count.
 */
#include <orvane/passes/BloomPass.h>

#include <algorithm>
#include <bit>
#include <string>

#include <orvane/frame/RenderGraph.h>

namespace orvane::render {

// The side test comes before the halving, so the last level may be smaller than kBloomMinimumSide,
// down to half of it. A frame that is too small on either side gives an empty list.
std::vector<BloomSize> bloomLevelSizes(std::uint32_t width, std::uint32_t height)
{
    std::vector<BloomSize> sizes;
    while (sizes.size() < kBloomMaxLevels && width >= kBloomMinimumSide && height >= kBloomMinimumSide) {
        width /= 2;
        height /= 2;
        sizes.push_back({width, height});
    }
    return sizes;
}

PushWords bloomDownWords(std::uint32_t sourceIndex, std::uint32_t level)
{
    // Only level 0 reads the caller's source image, so only it sets firstStep.
    return std::bit_cast<PushWords>(BloomDownPush{.sourceImage = sourceIndex, .firstStep = level == 0 ? 1u : 0u});
}

PushWords bloomUpWords(std::uint32_t sourceIndex, std::uint32_t level, std::uint32_t frameWidth)
{
    // The source is level `level`, (frame width >> (level + 1)) texels wide.
    const std::uint32_t sourceWidth = std::max(1u, level + 1 < 32 ? frameWidth >> (level + 1) : 0u);
    // The shift matches the repeated halving in bloomLevelSizes: for a 1920 wide frame, level 1 is
    // 1920 >> 2 = 480 texels, giving a texel width of 1/480. The lower bound of 1 avoids dividing
    // by zero.
    return std::bit_cast<PushWords>(
        BloomUpPush{.sourceImage = sourceIndex, .sourceTexelWidth = 1.0f / static_cast<float>(sourceWidth)});
}

BloomResult addBloomPasses(RenderGraph& graph, const BloomPassInputs& inputs)
{
    const std::vector<BloomSize> sizes = bloomLevelSizes(inputs.width, inputs.height);
    std::vector<RGImage> images;
    images.reserve(sizes.size());
    for (const BloomSize& size : sizes) {
        images.push_back(graph.createImage("Bloom" + std::to_string(images.size()),
                                           {gpu::Format::RGBA16_FLOAT, size.width, size.height}));
    }
    const auto level = [](std::size_t index) { return static_cast<std::uint32_t>(index); };

    for (std::size_t i = 0; i < images.size(); ++i) {
        const RGImage source = i == 0 ? inputs.source : images[i - 1];
        const RGImage destination = images[i];
        graph.addRasterPass(
            "BloomDown" + std::to_string(i),
            [&](PassBuilder& pass) {
                pass.sample(source);
                pass.writeColor(destination, LoadOp::DontCare, glm::vec4(0.0f));
            },
            [inputs, source, step = level(i)](PassContext& context) {
                drawFullScreen(context, inputs.downsample, inputs.bindings, PassImages{source},
                               bloomDownWords(context.bindlessIndex(source), step));
            });
    }
    // Three images give j = 2, then 1, so the smallest is added first and its light carries on
    // upwards. With one image or none the body never runs.
    for (std::size_t j = images.size(); j-- > 1;) {
        const RGImage source = images[j];
        const RGImage destination = images[j - 1];
        graph.addRasterPass(
            "BloomUp" + std::to_string(j),
            [&](PassBuilder& pass) {
                pass.sample(source);
                // The existing contents must be loaded, because the additive pipeline sums onto
                // what the down pass left there.
                pass.writeColor(destination, LoadOp::Load, glm::vec4(0.0f));
            },
            [inputs, source, step = level(j)](PassContext& context) {
                drawFullScreen(context, inputs.upsample, inputs.bindings, PassImages{source},
                               bloomUpWords(context.bindlessIndex(source), step, inputs.width));
            });
    }
    BloomResult result;
    result.levels = level(images.size());
    // With no levels the bloom handle stays as BloomResult sets it by default and levels is 0.
    if (!images.empty()) {
        result.bloom = images.front();
    }
    return result;
}

std::array<PipelineDesc, 2> bloomPipelines(const PipelineFormats& formats)
{
    return {
        fullscreenPipeline("BloomDownsample", "bloom.vert", "bloom.down.frag", "PSDownsample", formats.hdr),
        fullscreenPipeline("BloomUpsample", "bloom.vert", "bloom.up.frag", "PSUpsample", formats.hdr, kBlendAdditive),
    };
}

} // namespace orvane::render
