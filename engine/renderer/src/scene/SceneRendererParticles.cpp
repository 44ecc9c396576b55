/*
 * Turns a scene's particles into one vertex buffer and adds the pass that draws it. The upload
 * step builds the quads and splits them into draw ranges; the pass step looks up each range's
 * pipeline in the renderer and hands buffer and ranges on. The two share only the FrameParticles
 * value, so the upload has to come first.
 */
#include "scene/SceneRendererParticles.h"

#include <span>
#include <utility>

#include <orvane/frame/FrameResources.h>
#include <orvane/passes/ParticlesPass.h>

#include "scene/SceneRenderer.h"

namespace orvane::render {

FrameParticles uploadFrameParticles(gpu::IDevice* device, FrameResources& frame, const Scene& scene,
                                    const CameraView& camera)
{
    const ParticleQuads quads = sceneParticleQuads(scene, camera);
    FrameParticles result;
    result.particles = quads.particles;
    // The particle count is already stored, so the statistic holds even when nothing is uploaded.
    if (quads.vertices.empty()) {
        return result;
    }
    result.vertices =
        frame.particleVertices.write(device, std::as_bytes(std::span(quads.vertices)), DynamicBuffer::Kind::Vertex,
                                     sizeof(ParticleVertex), "ParticleVertices");
    result.draws = particleDraws(quads);
    // Both blend groups share the buffer: 12 alpha and 6 additive vertices make 18.
    result.vertexCount = quads.alphaVertices + quads.additiveVertices;
    return result;
}

void addSceneParticlesPass(RenderGraph& graph, const SceneRenderer& renderer, const FrameParticles& particles,
                           const FrameBindings& bindings, RGImage sceneColor, RGImage sceneDepth)
{
    ParticlesPassInputs inputs;
    inputs.bindings = bindings;
    inputs.sceneColor = sceneColor;
    inputs.sceneDepth = sceneDepth;
    inputs.vertices = particles.vertices;
    for (const ParticleDraw& draw : particles.draws) {
        inputs.draws.push_back({renderer.pipeline(draw.pipeline), draw.firstVertex, draw.vertexCount, draw.blendMode});
    }
    addParticlesPass(graph, std::move(inputs));
}

} // namespace orvane::render
