#pragma once

// "Tonemap": the frame's current colour plus the bloom, exposed, graded and tone
// mapped into the output (or, with FXAA, into the float image "LDR" that FXAA reads),
// sRGB-encoded by the shader when the target format does not encode it itself.

#include <cstddef>
#include <cstdint>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/gpu/Format.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

// Flag bits of push word 3.
inline constexpr std::uint32_t kTonemapEncodeOutput = 1; // the target does not encode sRGB
inline constexpr std::uint32_t kTonemapBloom = 2; // bloom ran
inline constexpr std::uint32_t kTonemapAntiAliasing = 4; // FXAA follows

struct TonemapPassInputs {
    gpu::IGraphicsPipeline* pipeline = nullptr; // "Tonemap" made for targetFormat
    FrameBindings bindings;
    RGImage color; // the frame's current colour
    RGImage bloom; // Bloom0; invalid when bloom did not run
    std::uint32_t bloomLevels = 0;
    RGImage target; // "LDR" with FXAA, else the output
    gpu::Format targetFormat = gpu::Format::UNKNOWN;
    bool fxaa = false;
    float exposure = 1.0f; // as stored, not clamped
    float bloomIntensity = 0.0f; // clamped to [0, 1]
    float vignette = 0.0f; // clamped to [0, 1]
};

// The push block, TonemapPush of push_constants.glsl.
struct TonemapPush {
    std::uint32_t colorImage = 0;
    std::uint32_t linearSampler = kLinearClampSamplerIndex;
    std::uint32_t bloomImage = 0; // 0 without bloom
    std::uint32_t flags = 0; // kTonemap... above
    float exposure = 0.0f;
    float bloomStrength = 0.0f;
    float vignette = 0.0f;
    float bloomWeight = 0.0f;
};
static_assert(sizeof(TonemapPush) == sizeof(PushWords));
static_assert(offsetof(TonemapPush, colorImage) == 0);
static_assert(offsetof(TonemapPush, linearSampler) == 4);
static_assert(offsetof(TonemapPush, bloomImage) == 8);
static_assert(offsetof(TonemapPush, flags) == 12);
static_assert(offsetof(TonemapPush, exposure) == 16);
static_assert(offsetof(TonemapPush, bloomStrength) == 20);
static_assert(offsetof(TonemapPush, vignette) == 24);
static_assert(offsetof(TonemapPush, bloomWeight) == 28);

// The push block as words for the current colour's and Bloom0's bindless indices.
ORVANE_PASSES_API PushWords tonemapWords(const TonemapPassInputs& inputs, std::uint32_t colorIndex,
                                         std::uint32_t bloomIndex);

ORVANE_PASSES_API void addTonemapPass(RenderGraph& graph, const TonemapPassInputs& inputs);

// The "Tonemap" pipeline without its colour format (the output's).
ORVANE_PASSES_API PipelineDesc tonemapPipeline();

} // namespace orvane::render
