#include "particles/EmitterStep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec4.hpp>

#include <orvane/core/MathUtils.h>
#include <orvane/scene/ParticleSimulation.h>

namespace orvane::particles {
namespace {

constexpr float kMaxSpawnCount = static_cast<float>(kMaxParticlesPerEmitter);

using Particle = ParticleStateComponent::Particle;

// Marsaglia's 32-bit xorshift (13, 17, 5) over the state's generator word.
class Random {
public:
    explicit Random(std::uint32_t& state) : state_(state) {}

    // Uniform in [0, 1): the top 24 bits of the new state.
    float next()
    {
        std::uint32_t x = state_;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        state_ = x;
        return static_cast<float>(x >> 8) * 5.9604645e-8f;
    }

private:
    std::uint32_t& state_;
};

// The cosine of a cone's half-angle, clamped to [0, pi]; taken once per emitter.
float coneCosine(float halfAngle)
{
    return std::cos(std::clamp(halfAngle, 0.0f, kPi));
}

// A direction within the cone of +Y whose half-angle has this cosine, uniform over
// that cap of the unit sphere.
glm::vec3 coneDirection(Random& random, float cosHalfAngle)
{
    const float y = 1.0f - (1.0f - cosHalfAngle) * random.next();
    const float phi = random.next() * 2.0f * kPi;
    const float s = std::sqrt(std::max(0.0f, 1.0f - y * y));
    return {std::cos(phi) * s, y, std::sin(phi) * s};
}

glm::vec3 spawnOffset(Random& random, ParticleShape shape, float size)
{
    static const float kWholeSphere = coneCosine(kPi);
    switch (shape) {
    case ParticleShape::Sphere: {
        const glm::vec3 direction = coneDirection(random, kWholeSphere);
        const float u = random.next();
        return direction * (std::cbrt(u) * size);
    }
    case ParticleShape::Box: {
        const float a = random.next();
        const float b = random.next();
        const float c = random.next();
        return {(2.0f * c - 1.0f) * size, (2.0f * b - 1.0f) * size, (2.0f * a - 1.0f) * size};
    }
    case ParticleShape::Point:
        break;
    }
    return glm::vec3(0.0f);
}

void ageAndMove(const ParticleEmitterComponent& emitter, std::vector<Particle>& particles, float dt)
{
    const glm::vec3 gravityStep(0.0f, emitter.gravity * -9.81f * dt, 0.0f);
    const float damping = std::exp(-std::max(0.0f, emitter.drag) * dt);
    for (std::size_t i = 0; i < particles.size();) {
        Particle& particle = particles[i];
        particle.age += dt;
        if (particle.age >= particle.lifetime) {
            // Order is not kept: the last particle takes the slot and is handled next.
            particle = particles.back();
            particles.pop_back();
            continue;
        }
        particle.velocity = (particle.velocity + gravityStep) * damping;
        particle.position += particle.velocity * dt;
        ++i;
    }
}

// Particles to spawn this step: requests, the one-time burst and the rate, within
// the emitter's budget. What does not fit is dropped, not carried over.
std::int64_t spawnCount(const ParticleEmitterComponent& emitter, ParticleStateComponent& state, float dt)
{
    std::int64_t wanted = std::max(0, state.requested);
    state.requested = 0;
    if (!state.burstFired) {
        state.burstFired = true;
        wanted += std::max(0, emitter.burst);
    }
    if (emitter.playing && emitter.rate > 0.0f) {
        const float due = emitter.rate * dt + state.spawnAccumulator;
        if (due < kMaxSpawnCount) {
            const auto whole = static_cast<std::int64_t>(due);
            wanted += whole;
            state.spawnAccumulator = due - static_cast<float>(whole);
        } else {
            // More than any budget holds (or not a number): the rest is dropped.
            wanted += kMaxParticlesPerEmitter;
            state.spawnAccumulator = 0.0f;
        }
    }
    const std::int64_t budget = std::clamp(emitter.maxParticles, 0, kMaxParticlesPerEmitter);
    const std::int64_t room = std::max<std::int64_t>(0, budget - static_cast<std::int64_t>(state.particles.size()));
    return std::min(room, wanted);
}

Particle spawnOne(const ParticleEmitterComponent& emitter, float spreadCosine, Random& random, const glm::mat4& world,
                  float dt)
{
    glm::vec3 position = spawnOffset(random, emitter.shape, emitter.shapeSize);
    glm::vec3 direction = coneDirection(random, spreadCosine);
    const float speedDraw = random.next();
    const float speed = std::max(0.0f, ((2.0f * speedDraw - 1.0f) * emitter.speedVariation + 1.0f) * emitter.speed);
    if (emitter.worldSpace) {
        position = glm::vec3(world * glm::vec4(position, 1.0f));
        const glm::vec3 turned = glm::mat3(world) * direction;
        const float length = glm::length(turned);
        direction = length > 1e-6f ? turned / length : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    Particle particle;
    particle.velocity = direction * speed;
    const float lifetimeDraw = random.next();
    particle.lifetime =
        std::max(0.01f, ((2.0f * lifetimeDraw - 1.0f) * emitter.lifetimeVariation + 1.0f) * emitter.lifetime);
    // Spread the step's new particles over the step instead of bunching them at its end.
    particle.age = random.next() * dt;
    particle.position = position + particle.velocity * particle.age;
    return particle;
}

} // namespace

std::uint32_t seedFor(Entity entity)
{
    const std::uint32_t seed = 0x9E3779B9u ^ (toIntegral(entity) * 0x9E3779B1u);
    return seed == 0 ? 1u : seed;
}

void simulateEmitter(const ParticleEmitterComponent& emitter, ParticleStateComponent& state, const glm::mat4& world,
                     float dt)
{
    ageAndMove(emitter, state.particles, dt);
    const std::int64_t count = spawnCount(emitter, state, dt);
    if (count == 0) {
        return;
    }
    const float spreadCosine = coneCosine(emitter.spread * kRadiansPerDegree);
    Random random(state.rng);
    for (std::int64_t i = 0; i < count; ++i) {
        state.particles.push_back(spawnOne(emitter, spreadCosine, random, world, dt));
    }
}

} // namespace orvane::particles
