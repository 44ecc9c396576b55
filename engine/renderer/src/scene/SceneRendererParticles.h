#pragma once

// The scene renderer's particles for one frame: the quads of every live particle
// written once into the frame slot's "ParticleVertices", and the "Particles" pass
// drawing them. A frame without a live particle writes no buffer and adds no pass.

#include <cstdint>
#include <vector>

#include <orvane/frame/Fwd.h>
#include <orvane/frame/RGImage.h>
#include <orvane/gpu/Fwd.h>
#include <orvane/passes/PassState.h>
#include <orvane/renderer/Export.h>
#include <orvane/scene/Fwd.h>

#include "effects/ParticleQuads.h"

namespace orvane {
struct CameraView;
} // namespace orvane

namespace orvane::render {

class SceneRenderer;

struct FrameParticles {
    gpu::IBuffer* vertices = nullptr; // null when nothing was written
    std::vector<ParticleDraw> draws; // alpha then additive, each only with vertices
    std::uint32_t vertexCount = 0;
    std::uint32_t particles = 0; // the frame's `particles` statistic
};

// Builds and sorts the scene's particle quads for `camera` and uploads them.
ORVANE_RENDERER_API FrameParticles uploadFrameParticles(gpu::IDevice* device, FrameResources& frame, const Scene& scene,
                                                        const CameraView& camera);

// Adds "Particles" drawing `particles` over `sceneColor`, tested against `sceneDepth`.
void addSceneParticlesPass(RenderGraph& graph, const SceneRenderer& renderer, const FrameParticles& particles,
                           const FrameBindings& bindings, RGImage sceneColor, RGImage sceneDepth);

} // namespace orvane::render
