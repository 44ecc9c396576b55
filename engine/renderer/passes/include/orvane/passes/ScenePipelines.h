#pragma once

// The one list of the renderer's graphics pipelines: the fixed pipelines of the scene
// passes, in the order the scene renderer creates them, and the four that draw into
// the output image, made once per output format. Each pass declares its own
// descriptions beside its recording; this list only gathers them. Pure functions of
// the formats; thread-safe.

#include <array>
#include <cstddef>
#include <cstdint>

#include <orvane/frame/PipelineShapes.h>
#include <orvane/passes/Export.h>

namespace orvane::render {

// The fixed pipelines, in table order.
enum class ScenePipeline : std::uint8_t {
    Sky,
    Opaque,
    OpaqueTwoSided,
    OpaqueSkinned,
    Grid,
    ParticlesAlpha,
    ParticlesAdditive,
    SunShadow,
    SunShadowSkinned,
    SunShadowMasked,
    VirtualShadowClear,
    DepthPrepass,
    DepthPrepassSkinned,
    DepthPrepassTwoSided,
    DepthPrepassMaskedTwoSided,
    DepthPrepassMasked,
    SSAO,
    SSAOBlur,
    BloomDownsample,
    BloomUpsample,
    Decals,
    Water,
    DepthOfField,
    SunShafts,
    SunShaftsAdd,
};
inline constexpr std::size_t kScenePipelineCount = 25;

// The fixed pipelines; element i is ScenePipeline i.
ORVANE_PASSES_API std::array<PipelineDesc, kScenePipelineCount> scenePipelines(const PipelineFormats& formats);

// The pipelines of the output image, without colour formats: the one for an
// output takes that output's format as its single colour format.
struct OutputPipelines {
    PipelineDesc tonemap; // "Tonemap"
    PipelineDesc fxaa; // "FXAA"
    PipelineDesc overlay; // "Overlay"
    PipelineDesc screen2D; // "Screen2D", shared by the sprites and the HUD
};
ORVANE_PASSES_API OutputPipelines outputPipelines();

} // namespace orvane::render
