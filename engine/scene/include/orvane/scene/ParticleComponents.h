#pragma once

// Particle emitters: the authored settings (saved with the scene and described by
// the component registry) and the run-time state with the live particles, which the
// simulation keeps and which is never saved or described. Duplicating an entity
// copies the state too, so a copy of an emitter does not fire its burst again.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace orvane {

// Where new particles start: at the origin, inside a sphere or inside a box.
enum class ParticleShape : std::int32_t {
    Point = 0,
    Sphere = 1,
    Box = 2,
};

enum class ParticleBlend : std::int32_t {
    Alpha = 0,
    Additive = 1,
};

struct ParticleEmitterComponent {
    bool playing = true;
    float rate = 20.0f; // particles per second
    std::int32_t burst = 0;
    std::int32_t maxParticles = 500;
    float lifetime = 2.0f; // seconds
    float lifetimeVariation = 0.3f;
    float speed = 2.0f;
    float speedVariation = 0.3f;
    float spread = 25.0f; // degrees
    ParticleShape shape = ParticleShape::Point;
    float shapeSize = 0.2f;
    float gravity = 0.0f;
    float drag = 0.0f;
    float startSize = 0.25f;
    float endSize = 0.6f;
    glm::vec3 startColor{1.0f, 1.0f, 1.0f};
    glm::vec3 endColor{1.0f, 1.0f, 1.0f};
    float startAlpha = 1.0f;
    float endAlpha = 0.0f;
    float intensity = 1.0f;
    ParticleBlend blend = ParticleBlend::Alpha;
    bool worldSpace = true;
};

// The live particles of one emitter. Positions and velocities are in world space
// when the emitter's worldSpace is set, else in the emitter's local space.
struct ParticleStateComponent {
    struct Particle {
        glm::vec3 position{0.0f, 0.0f, 0.0f};
        glm::vec3 velocity{0.0f, 0.0f, 0.0f};
        float age = 0.0f;      // seconds
        float lifetime = 0.0f; // seconds
    };

    std::vector<Particle> particles;
    float spawnAccumulator = 0.0f; // fraction of a particle carried to the next step
    std::uint32_t rng = 0x9E3779B9u;
    bool burstFired = false;
    std::int32_t requested = 0; // particles asked for since the last update
};

} // namespace orvane
