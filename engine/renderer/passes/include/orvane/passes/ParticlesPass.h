#pragma once

// "Particles": the frame's camera-facing particle squares over the scene colour,
// tested against the scene depth without writing it. All of them come from one
// vertex buffer the scene renderer filled for the frame (no index buffer), in at most
// two draws: the alpha-blended squares, already sorted far to near, then the
// additive ones after them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/PipelineShapes.h>
#include <orvane/frame/RGImage.h>
#include <orvane/gpu/Fwd.h>
#include <orvane/passes/Export.h>
#include <orvane/passes/PassState.h>

namespace orvane::render {

// Push word 3 of a particle draw: how "particle.frag" writes its colour.
inline constexpr std::uint32_t kParticleBlendAlpha = 0;
inline constexpr std::uint32_t kParticleBlendAdditive = 1;

// One draw over a range of the vertex buffer.
struct ParticleDrawRange {
    gpu::IGraphicsPipeline* pipeline = nullptr; // "ParticlesAlpha" or "ParticlesAdditive"
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t blendMode = kParticleBlendAlpha;
};

struct ParticlesPassInputs {
    FrameBindings bindings;
    RGImage sceneColor; // "SceneColorHDR", drawn over
    RGImage sceneDepth; // tested only
    gpu::IBuffer* vertices = nullptr; // "ParticleVertices", slot 0
    std::vector<ParticleDrawRange> draws; // in drawing order
};

// The push block, ParticlePush of push_constants.glsl.
struct ParticlePush {
    std::uint32_t unused0 = 0;
    std::uint32_t unused1 = 0;
    std::uint32_t unused2 = 0;
    std::uint32_t additive = 0; // the draw's blend mode
    std::uint32_t unused[4] = {};
};
static_assert(sizeof(ParticlePush) == sizeof(PushWords));
static_assert(offsetof(ParticlePush, additive) == 12);

// The push block of one draw.
ORVANE_PASSES_API PushWords particleWords(std::uint32_t blendMode);

ORVANE_PASSES_API void addParticlesPass(RenderGraph& graph, ParticlesPassInputs inputs);

// The particle pipelines: alpha-blended, additive.
ORVANE_PASSES_API std::array<PipelineDesc, 2> particlePipelines(const PipelineFormats& formats);

} // namespace orvane::render
