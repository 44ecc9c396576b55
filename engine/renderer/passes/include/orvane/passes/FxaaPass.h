#pragma once

// "FXAA": anti-aliases the tone-mapped "LDR" image into the output. Word 2 tells the
// shader whether the output encodes sRGB itself.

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

ORVANE_PASSES_API PushWords fxaaWords(std::uint32_t ldrIndex, gpu::Format outputFormat);

ORVANE_PASSES_API void addFxaaPass(RenderGraph& graph, const FxaaPassInputs& inputs);

// The "FXAA" pipeline without its colour format (the output's).
ORVANE_PASSES_API PipelineDesc fxaaPipeline();

} // namespace orvane::render
