#pragma once

// Screen-space ambient occlusion: "SSAO" computes raw occlusion at half resolution
// into "SSAORaw" from the scene depth, and "SSAOBlur" filters it, guided by the
// depth, into the full-size "SSAO" image that the opaque pass samples. Both images
// hold one 8-bit channel.

#include <cstddef>
#include <array>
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

// The push blocks; `depthIndex` and `rawIndex` are bindless indices.
ORVANE_PASSES_API PushWords ssaoWords(std::uint32_t depthIndex, float radius, float power);
ORVANE_PASSES_API PushWords ssaoBlurWords(std::uint32_t depthIndex, std::uint32_t rawIndex);

// Creates the two images and adds both passes.
ORVANE_PASSES_API SsaoImages addSsaoPasses(RenderGraph& graph, const SsaoPassInputs& inputs);

// The pipelines "SSAO" and "SSAOBlur".
ORVANE_PASSES_API std::array<PipelineDesc, 2> ssaoPipelines(const PipelineFormats& formats);

} // namespace orvane::render
