#pragma once

// The shapes the renderer's pipeline descriptions take: full-screen passes, shading
// into the scene colour against the pre-pass depth, depth-only passes, shadow casters
// and draws over the scene colour. Each pass declares its own pipelines with these
// beside its recording (the passes' ScenePipelines.h lists them all); the formats are
// the frame's. Pure functions; thread-safe.

#include <cstdint>

#include <orvane/frame/Export.h>
#include <orvane/frame/PipelineDesc.h>
#include <orvane/gpu/Format.h>

namespace orvane::render {

struct PipelineFormats {
    gpu::Format hdr = gpu::Format::RGBA16_FLOAT; // scene colour
    gpu::Format occlusion = gpu::Format::R8_UNORM; // ambient occlusion
    gpu::Format depth = gpu::Format::D32; // scene and shadow depth
};

// Compare codes of PipelineDesc.
inline constexpr std::uint8_t kCompareLessOrEqual = 4;
inline constexpr std::uint8_t kCompareGreater = 5;
inline constexpr std::uint8_t kCompareGreaterOrEqual = 7;
inline constexpr std::uint8_t kCompareAlways = 8;
// Cull codes.
inline constexpr std::uint8_t kCullBack = 0;
inline constexpr std::uint8_t kCullFront = 1;
inline constexpr std::uint8_t kCullNone = 2;

// Shaders, vertex layout and culling; everything else the description's defaults.
ORVANE_FRAME_API PipelineDesc describePipeline(const char* name, const char* vertexShader, const char* fragmentShader,
                                               std::uint8_t layout, std::uint8_t cull);
// A full-screen pass into one colour target, without depth.
ORVANE_FRAME_API PipelineDesc fullscreenPipeline(const char* name, const char* vertexShader, const char* fragmentShader,
                                                 const char* entry, gpu::Format color,
                                                 std::uint8_t blend = kBlendOpaque);
// Shades into the scene colour, tested against the pre-pass depth without writing it.
ORVANE_FRAME_API PipelineDesc shadedPipeline(const char* name, const char* vertexShader, const char* fragmentShader,
                                             std::uint8_t layout, std::uint8_t cull, std::uint8_t blend,
                                             const PipelineFormats& formats);
// Writes depth only (a fragment shader only to cut out masked texels).
ORVANE_FRAME_API PipelineDesc depthOnlyPipeline(const char* name, const char* vertexShader, const char* fragmentShader,
                                                std::uint8_t layout, std::uint8_t cull, std::uint8_t compare,
                                                const PipelineFormats& formats);
// Depth only with the casters' constant and slope-scaled depth bias.
ORVANE_FRAME_API PipelineDesc shadowCasterPipeline(const char* name, const char* vertexShader,
                                                   const char* fragmentShader, std::uint8_t layout,
                                                   const PipelineFormats& formats);
// Draws over the scene colour without depth.
ORVANE_FRAME_API PipelineDesc overlaidPipeline(const char* name, const char* vertexShader, const char* fragmentShader,
                                               std::uint8_t layout, std::uint8_t cull, std::uint8_t blend,
                                               const PipelineFormats& formats);

} // namespace orvane::render
