#pragma once

// Screen-space ambient occlusion: "SSAO" computes raw occlusion at half resolution
// into "SSAORaw" from the scene depth, and "SSAOBlur" filters it, guided by the
// depth, into the full-size "SSAO" image that the opaque pass samples. Both images
// hold one 8-bit channel.

#include <array>
#include <cstddef>
#include <cstdint>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

// Outputs smaller than this on either side get no occlusion.
inline constexpr std::uint32_t kSsaoMinimumSide = 8;
// Handed to the occlusion shader in word 6: how much nearer than a sample point the
// scene must be to occlude it.
inline constexpr float kSsaoDepthBias = 0.02f;

struct SsaoPassInputs {
    gpu::IGraphicsPipeline* occlusion = nullptr; // "SSAO"
    gpu::IGraphicsPipeline* blur = nullptr; // "SSAOBlur"
    FrameBindings bindings;
    RGImage sceneDepth;
    std::uint32_t width = 0; // of the output
    std::uint32_t height = 0;
    float radius = 0.6f;
    float power = 1.6f;
};

struct SsaoImages {
    RGImage raw; // "SSAORaw": half size, at least 1 × 1
    RGImage occlusion; // "SSAO": full size
};

// Whether the frame gets occlusion: allowed, something drawn, the output at least
// 8 × 8.
constexpr bool ssaoRuns(bool allowed, std::size_t visibleDraws, std::uint32_t width, std::uint32_t height)
{
    return allowed && visibleDraws > 0 && width >= kSsaoMinimumSide && height >= kSsaoMinimumSide;
}

// The push blocks, OcclusionPush and OcclusionBlurPush of push_constants.glsl.
struct OcclusionPush {
    std::uint32_t depthImage = 0;
    std::uint32_t unused1[3] = {};
    float radius = 0.0f;
    float power = 0.0f;
    float bias = kSsaoDepthBias;
    std::uint32_t unused7 = 0;
};
static_assert(sizeof(OcclusionPush) == sizeof(PushWords));
static_assert(offsetof(OcclusionPush, depthImage) == 0);
static_assert(offsetof(OcclusionPush, radius) == 16);
static_assert(offsetof(OcclusionPush, power) == 20);
static_assert(offsetof(OcclusionPush, bias) == 24);

struct OcclusionBlurPush {
    std::uint32_t depthImage = 0;
    std::uint32_t occlusionImage = 0;
    std::uint32_t linearSampler = kLinearClampSamplerIndex;
    std::uint32_t unused[5] = {};
};
static_assert(sizeof(OcclusionBlurPush) == sizeof(PushWords));
static_assert(offsetof(OcclusionBlurPush, depthImage) == 0);
static_assert(offsetof(OcclusionBlurPush, occlusionImage) == 4);
static_assert(offsetof(OcclusionBlurPush, linearSampler) == 8);

// The push blocks as words; `depthIndex` and `rawIndex` are bindless indices.
ORVANE_PASSES_API PushWords ssaoWords(std::uint32_t depthIndex, float radius, float power);
ORVANE_PASSES_API PushWords ssaoBlurWords(std::uint32_t depthIndex, std::uint32_t rawIndex);

// Creates the two images and adds both passes.
ORVANE_PASSES_API SsaoImages addSsaoPasses(RenderGraph& graph, const SsaoPassInputs& inputs);

// The pipelines "SSAO" and "SSAOBlur".
ORVANE_PASSES_API std::array<PipelineDesc, 2> ssaoPipelines(const PipelineFormats& formats);

} // namespace orvane::render
