#pragma once

// "FXAA": anti-aliases the tone-mapped "LDR" image into the output. Word 2 tells the
// shader whether the output encodes sRGB itself.

#include <cstddef>
#include <cstdint>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/gpu/Format.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

struct FxaaPassInputs {
    gpu::IGraphicsPipeline* pipeline = nullptr; // "FXAA" made for outputFormat
    FrameBindings bindings;
    RGImage ldr; // "LDR"
    RGImage output;
    gpu::Format outputFormat = gpu::Format::UNKNOWN;
};

// The push block, AntiAliasingPush of push_constants.glsl.
struct AntiAliasingPush {
    std::uint32_t ldrImage = 0;
    std::uint32_t linearSampler = kLinearClampSamplerIndex;
    std::uint32_t srgbOutput = 0; // 1: the output encodes sRGB itself, so the shader decodes its input
    std::uint32_t unused[5] = {};
};
static_assert(sizeof(AntiAliasingPush) == sizeof(PushWords));
static_assert(offsetof(AntiAliasingPush, ldrImage) == 0);
static_assert(offsetof(AntiAliasingPush, linearSampler) == 4);
static_assert(offsetof(AntiAliasingPush, srgbOutput) == 8);

// The push block as words.
ORVANE_PASSES_API PushWords fxaaWords(std::uint32_t ldrIndex, gpu::Format outputFormat);

ORVANE_PASSES_API void addFxaaPass(RenderGraph& graph, const FxaaPassInputs& inputs);

// The "FXAA" pipeline without its colour format (the output's).
ORVANE_PASSES_API PipelineDesc fxaaPipeline();

} // namespace orvane::render
