#pragma once

// The frame's particles as camera-facing squares, built on the CPU: every live
// particle of every emitter becomes one record (position, half size, linear colour
// with alpha, view depth), the alpha-blended records are sorted far to near, and all
// records become six vertices each in one array, the alpha ones first, drawn with at
// most two draws. The scene simulates the particles; this only reads them, so it
// caps nothing. Pure functions of their arguments; the scene is only read.

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <orvane/passes/ScenePipelines.h>
#include <orvane/renderer/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {
struct CameraView;
} // namespace orvane

namespace orvane::render {

struct ParticleRecord {
    glm::vec3 position{0.0f}; // world space
    float halfSize = 0.0f;
    glm::vec4 color{0.0f}; // linear RGB, alpha
    float viewDepth = 0.0f; // along the camera's forward axis
};
static_assert(sizeof(ParticleRecord) == 36);

struct ParticleRecords {
    std::vector<ParticleRecord> alpha;
    std::vector<ParticleRecord> additive;
};

// The vertex layout "particle": 36 bytes.
struct ParticleVertex {
    glm::vec3 position{0.0f};
    glm::vec2 texCoord{0.0f}; // corner of the square in [-1, 1]
    glm::vec4 color{0.0f};
};
static_assert(sizeof(ParticleVertex) == 36);

inline constexpr std::uint32_t kParticleVerticesPerQuad = 6;

// One draw over the shared vertex array; `blendMode` goes to push-constant word 3
// (0 alpha, 1 additive).
struct ParticleDraw {
    ScenePipeline pipeline = ScenePipeline::ParticlesAlpha;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t blendMode = 0;
};

struct ParticleQuads {
    std::vector<ParticleVertex> vertices; // alpha quads first, then additive ones
    std::uint32_t alphaVertices = 0;
    std::uint32_t additiveVertices = 0;
    std::uint32_t particles = 0; // alpha plus additive records
};

// The records of every entity with an emitter and its live particles, in the
// registry's view order. Local-space particles go through the entity's world matrix
// (identity when it has none). Colour channels below 0 count as 0 before the 2.2
// power; a particle whose alpha has reached 0 is dropped.
ORVANE_RENDERER_API ParticleRecords gatherParticleRecords(const Scene& scene, const CameraView& camera);

// Largest view depth first; records of equal depth keep their order.
ORVANE_RENDERER_API void sortFarToNear(std::vector<ParticleRecord>& records);

// Two triangles per record facing the camera of `view` (a world-to-camera matrix),
// the alpha records first.
ORVANE_RENDERER_API ParticleQuads buildParticleQuads(const ParticleRecords& records, const glm::mat4& view);

// The three steps above: what the frame draws of the scene's particles.
ORVANE_RENDERER_API ParticleQuads sceneParticleQuads(const Scene& scene, const CameraView& camera);

// The draws of `quads`: alpha then additive, each only when it has vertices.
ORVANE_RENDERER_API std::vector<ParticleDraw> particleDraws(const ParticleQuads& quads);

} // namespace orvane::render
