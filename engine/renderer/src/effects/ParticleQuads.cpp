/*
 * Turns the scene's emitters and their particle states into one triangle list of camera-facing
 * squares. Emitters are gathered into two record lists by blend mode, the alpha list is sorted by
 * depth, and both are expanded into a single vertex array. The vertex counts stored beside that
 * array are what particleDraws uses to cut it into ranges, so they must match the order in which
 * the quads were written. Additive records stay unsorted, since adding colours gives the same sum
 * in whatever order they are drawn.
 */
#include "ParticleQuads.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/exponential.hpp>
#include <glm/geometric.hpp>

#include <orvane/passes/ParticlesPass.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>

namespace orvane::render {
namespace {

constexpr float kParticleGamma = 2.2f;

// The clamp has to come before the power, because a negative base with a fractional exponent gives
// NaN. Intensity multiplies afterwards and so scales linear light: a channel of 0.5 at intensity 2
// becomes about 0.218 * 2 = 0.435.
glm::vec3 linearParticleColor(const glm::vec3& color, float intensity)
{
    return glm::pow(glm::max(color, glm::vec3(0.0f)), glm::vec3(kParticleGamma)) * intensity;
}

// How far through its life a particle is; one without a lifetime is at its end.
float lifeFraction(const ParticleStateComponent::Particle& particle)
{
    // Written as a negated test so that a NaN lifetime also ends up here, not only zero and
    // negative ones.
    if (!(particle.lifetime > 0.0f)) {
        return 1.0f;
    }
    return std::clamp(particle.age / particle.lifetime, 0.0f, 1.0f);
}

void appendEmitterRecords(const ParticleEmitterComponent& emitter, const ParticleStateComponent& state,
                          const glm::mat4& world, const glm::vec3& cameraPosition, const glm::vec3& forward,
                          ParticleRecords& records)
{
    // Both end colours are made linear once per emitter, so the mix over a particle's life below
    // happens in linear space.
    const glm::vec3 startLinear = linearParticleColor(emitter.startColor, emitter.intensity);
    const glm::vec3 endLinear = linearParticleColor(emitter.endColor, emitter.intensity);
    std::vector<ParticleRecord>& list = emitter.blend == ParticleBlend::Additive ? records.additive : records.alpha;
    for (const ParticleStateComponent::Particle& particle : state.particles) {
        const float t = lifeFraction(particle);
        const float alpha = emitter.startAlpha + (emitter.endAlpha - emitter.startAlpha) * t;
        // The negated form drops a NaN alpha as well as zero and negative ones.
        if (!(alpha > 0.0f)) {
            continue;
        }
        ParticleRecord record;
        record.position =
            emitter.worldSpace ? particle.position : glm::vec3(world * glm::vec4(particle.position, 1.0f));
        // Emitter sizes are full edge lengths, while appendQuad steps outward from the centre:
        // start 2 and end 4 at t = 0.5 give an edge of 3 and a half size of 1.5.
        record.halfSize = (emitter.startSize + (emitter.endSize - emitter.startSize) * t) * 0.5f;
        record.color = glm::vec4(startLinear + (endLinear - startLinear) * t, alpha);
        record.viewDepth = glm::dot(record.position - cameraPosition, forward);
        // A depth that is not a number would break the ordering of the sort: such a
        // particle sorts as the nearest.
        if (std::isnan(record.viewDepth)) {
            record.viewDepth = -std::numeric_limits<float>::infinity();
        }
        list.push_back(record);
    }
}

// Writes six vertices through `out` and leaves it just past them, so the caller must have sized
// the array beforehand. The two triangles share the diagonal from bottom left to top right and
// wind the same way.
void appendQuad(const ParticleRecord& record, const glm::vec3& right, const glm::vec3& up, ParticleVertex*& out)
{
    const glm::vec3 r = right * record.halfSize;
    const glm::vec3 u = up * record.halfSize;
    const glm::vec3& p = record.position;
    const ParticleVertex bottomLeft{p - r - u, {-1.0f, -1.0f}, record.color};
    const ParticleVertex bottomRight{p + r - u, {1.0f, -1.0f}, record.color};
    const ParticleVertex topRight{p + r + u, {1.0f, 1.0f}, record.color};
    const ParticleVertex topLeft{p - r + u, {-1.0f, 1.0f}, record.color};
    *out++ = bottomLeft;
    *out++ = bottomRight;
    *out++ = topRight;
    *out++ = bottomLeft;
    *out++ = topRight;
    *out++ = topLeft;
}

} // namespace

ParticleRecords gatherParticleRecords(const Scene& scene, const CameraView& camera)
{
    const glm::mat4& v = camera.view;
    // glm indexes columns first, so this reads the third row of the view matrix: the camera's
    // backward axis in world space, negated to point forward.
    const glm::vec3 forward = -glm::vec3(v[0][2], v[1][2], v[2][2]);
    const glm::mat4 identity(1.0f);
    ParticleRecords records;
    const Registry& registry = scene.registry();
    registry.view<ParticleEmitterComponent, ParticleStateComponent>().each(
        [&](Entity entity, const ParticleEmitterComponent& emitter, const ParticleStateComponent& state) {
            if (state.particles.empty()) {
                return;
            }
            const auto* world = registry.tryGet<WorldTransformComponent>(entity);
            appendEmitterRecords(emitter, state, world != nullptr ? world->matrix : identity, camera.position, forward,
                                 records);
        });
    return records;
}

void sortFarToNear(std::vector<ParticleRecord>& records)
{
    // The comparison must stay strict, as `>=` would break the ordering std::stable_sort requires.
    std::stable_sort(records.begin(), records.end(),
                     [](const ParticleRecord& a, const ParticleRecord& b) { return a.viewDepth > b.viewDepth; });
}

ParticleQuads buildParticleQuads(const ParticleRecords& records, const glm::mat4& view)
{
    ParticleQuads quads;
    const std::size_t total = records.alpha.size() + records.additive.size();
    if (total == 0) {
        return quads;
    }
    // The first two rows of the view matrix are the camera's right and up axes in world space. All
    // squares share them, so they lie parallel to the image plane instead of each turning towards
    // the camera position.
    const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
    const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
    // Sized in full up front because appendQuad writes through a raw pointer: 3 alpha and 2
    // additive records need 5 * 6 = 30 vertices.
    quads.vertices.resize(total * kParticleVerticesPerQuad);
    ParticleVertex* out = quads.vertices.data();
    for (const ParticleRecord& record : records.alpha) {
        appendQuad(record, right, up, out);
    }
    for (const ParticleRecord& record : records.additive) {
        appendQuad(record, right, up, out);
    }
    quads.alphaVertices = static_cast<std::uint32_t>(records.alpha.size() * kParticleVerticesPerQuad);
    quads.additiveVertices = static_cast<std::uint32_t>(records.additive.size() * kParticleVerticesPerQuad);
    quads.particles = static_cast<std::uint32_t>(total);
    return quads;
}

ParticleQuads sceneParticleQuads(const Scene& scene, const CameraView& camera)
{
    ParticleRecords records = gatherParticleRecords(scene, camera);
    sortFarToNear(records.alpha);
    return buildParticleQuads(records, camera.view);
}

std::vector<ParticleDraw> particleDraws(const ParticleQuads& quads)
{
    std::vector<ParticleDraw> draws;
    if (quads.alphaVertices > 0) {
        draws.push_back({ScenePipeline::ParticlesAlpha, 0, quads.alphaVertices, kParticleBlendAlpha});
    }
    if (quads.additiveVertices > 0) {
        // The additive range starts where the alpha one ends: with 18 alpha and 12 additive
        // vertices it is first vertex 18, count 12.
        draws.push_back(
            {ScenePipeline::ParticlesAdditive, quads.alphaVertices, quads.additiveVertices, kParticleBlendAdditive});
    }
    return draws;
}

} // namespace orvane::render
