#pragma once

// The renderer's graphics pipelines as data: the fixed pipelines of the scene
// passes, in the order the scene renderer creates them, and the four pipelines that
// draw into the output image, which are made once per output format. Each names its
// shader programs (compiled files "<name>.spv") and entry points, vertex layout,
// raster, depth and blend state and attachment formats (PipelineDesc.h). Pure
// functions of the formats; thread-safe.

#include <array>
#include <cstddef>
#include <cstdint>

#include <orvane/frame/Export.h>
#include <orvane/frame/PipelineDesc.h>
#include <orvane/gpu/Format.h>

namespace orvane::render {

// The fixed pipelines, in table order.
enum class ScenePipeline : std::uint8_t {
    Sky,
    OpaquePBR,
    OpaquePBRTwoSided,
    OpaquePBRSkinned,
    EditorGrid,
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

struct PipelineFormats {
    gpu::Format hdr = gpu::Format::RGBA16_FLOAT; // scene colour
    gpu::Format occlusion = gpu::Format::R8_UNORM; // ambient occlusion
    gpu::Format depth = gpu::Format::D32; // scene and shadow depth
};

// The fixed pipelines; element i is ScenePipeline i.
ORVANE_FRAME_API std::array<PipelineDesc, kScenePipelineCount> scenePipelines(const PipelineFormats& formats);

// The pipelines of the output image, without colour formats: the one for an
// output takes that output's format as its single colour format.
struct OutputPipelines {
    PipelineDesc tonemap; // "Tonemap"
    PipelineDesc fxaa; // "FXAA"
    PipelineDesc overlay; // "Overlay"
    PipelineDesc screen2D; // "HUD", shared by the sprites and the HUD
};
ORVANE_FRAME_API OutputPipelines outputPipelines();

} // namespace orvane::render
