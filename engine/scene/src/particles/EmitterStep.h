#pragma once

// One emitter's share of a particle update: ageing, moving, counting and spawning.
// Touches only the given state, so emitters can run on different threads at once.

#include <cstdint>

#include <glm/mat4x4.hpp>

#include <orvane/scene/Entity.h>
#include <orvane/scene/ParticleComponents.h>

namespace orvane::particles {

// The generator seed of an emitter's state: mixed from the entity handle, never 0.
std::uint32_t seedFor(Entity entity);

// Advances one emitter by dt (positive and finite). `world` places new particles of
// a world-space emitter.
void simulateEmitter(const ParticleEmitterComponent& emitter, ParticleStateComponent& state, const glm::mat4& world,
                     float dt);

} // namespace orvane::particles
