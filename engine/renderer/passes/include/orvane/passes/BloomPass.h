#pragma once

// The bloom chain: the frame's current colour is halved step by step into the images
// "Bloom0", "Bloom1", … (one per halving while both sides are at least 16, at most
// six), by the passes "BloomDown0", "BloomDown1", …; then "BloomUp<n-1>" down to
// "BloomUp1" add each smaller image, blurred, onto the next larger one, so Bloom0
// ends up holding the bloom the tone map adds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

inline constexpr std::uint32_t kBloomMaxLevels = 6;
// A side below this is not halved again.
inline constexpr std::uint32_t kBloomMinimumSide = 16;

struct BloomSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const BloomSize&, const BloomSize&) = default;
};

// The sizes of the bloom images of a width × height frame, Bloom0 first; empty when
// either side is below 16.
ORVANE_PASSES_API std::vector<BloomSize> bloomLevelSizes(std::uint32_t width, std::uint32_t height);

struct BloomPassInputs {
    gpu::IGraphicsPipeline* downsample = nullptr; // "BloomDownsample"
    gpu::IGraphicsPipeline* upsample = nullptr; // "BloomUpsample" (additive)
    FrameBindings bindings;
    RGImage source; // the frame's current colour
    std::uint32_t width = 0; // of the frame
    std::uint32_t height = 0;
};

struct BloomResult {
    RGImage bloom; // Bloom0; invalid without levels
    std::uint32_t levels = 0;
    // Draw calls the chain adds: 2 × levels − 1, or 0.
    std::uint32_t draws() const { return levels == 0 ? 0 : 2 * levels - 1; }
};

// The push blocks, BloomDownPush and BloomUpPush of push_constants.glsl.
struct BloomDownPush {
    std::uint32_t sourceImage = 0;
    std::uint32_t linearSampler = kLinearClampSamplerIndex;
    std::uint32_t unused2 = 0;
    std::uint32_t firstStep = 0; // 1: the source is the full-resolution scene colour
    std::uint32_t unused[4] = {};
};
static_assert(sizeof(BloomDownPush) == sizeof(PushWords));
static_assert(offsetof(BloomDownPush, sourceImage) == 0);
static_assert(offsetof(BloomDownPush, linearSampler) == 4);
static_assert(offsetof(BloomDownPush, firstStep) == 12);

struct BloomUpPush {
    std::uint32_t sourceImage = 0;
    std::uint32_t linearSampler = kLinearClampSamplerIndex;
    std::uint32_t unused2[2] = {};
    float sourceTexelWidth = 0.0f;
    std::uint32_t unused[3] = {};
};
static_assert(sizeof(BloomUpPush) == sizeof(PushWords));
static_assert(offsetof(BloomUpPush, sourceImage) == 0);
static_assert(offsetof(BloomUpPush, linearSampler) == 4);
static_assert(offsetof(BloomUpPush, sourceTexelWidth) == 16);

// The push blocks as words; `sourceIndex` is the source's bindless index.
ORVANE_PASSES_API PushWords bloomDownWords(std::uint32_t sourceIndex, std::uint32_t level);
ORVANE_PASSES_API PushWords bloomUpWords(std::uint32_t sourceIndex, std::uint32_t level, std::uint32_t frameWidth);

// Creates the images and adds the chain; nothing when the frame is too small.
ORVANE_PASSES_API BloomResult addBloomPasses(RenderGraph& graph, const BloomPassInputs& inputs);

// The pipelines "BloomDownsample" and "BloomUpsample".
ORVANE_PASSES_API std::array<PipelineDesc, 2> bloomPipelines(const PipelineFormats& formats);

} // namespace orvane::render
