#pragma once

// The CPU particle simulation. Every entity with a ParticleEmitterComponent gets a
// ParticleStateComponent (its live particles) at its first update; each update ages
// and moves the particles under gravity and drag and spawns new ones from the
// emitter's rate, its one-time burst and the particles scripts asked for.
//
// Results are deterministic: an emitter's random generator is seeded from its entity
// handle, and each emitter is simulated whole by one thread, so the particles do not
// depend on how many workers share the work.
//
// Budgets: an emitter never holds more than min(maxParticles, kMaxParticlesPerEmitter)
// particles. Counts from scene files (rate, burst, maxParticles, requests) are clamped
// before use, so huge or negative values cost at most that budget and never overflow.
//
// Not thread-safe against other users of the scene: call these on the thread that
// owns it, and change nothing in its registry while updateParticles runs.

#include <cstdint>

#include <orvane/scene/Entity.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {

class JobSystem;

// The most particles one emitter may hold, whatever its settings say.
inline constexpr std::int32_t kMaxParticlesPerEmitter = 100'000;

// Advances every emitter of the scene by dt seconds on the global job system, four
// emitters per job. Creates missing particle states and removes the states of
// entities that lost their emitter first; with no emitter, or a dt that is not a
// positive finite number, nothing else happens. An exception thrown while
// simulating (out of memory) reaches the caller after all emitters are done.
ORVANE_SCENE_API void updateParticles(Scene& scene, float dt);

// The same on the given job system; null simulates every emitter on the calling thread.
ORVANE_SCENE_API void updateParticles(Scene& scene, float dt, JobSystem* jobs);

// Asks for `count` more particles from the entity's emitter at its next update, even
// when the emitter is not playing (still within its budget). Ignored for a count
// below 1 and for an entity that is not alive or has no emitter. Repeated requests
// add up, saturating at the largest 32-bit count.
ORVANE_SCENE_API void requestParticles(Scene& scene, Entity entity, int count);

// Live particles over all emitters of the scene.
ORVANE_SCENE_API std::uint64_t particleCount(const Scene& scene);

} // namespace orvane
