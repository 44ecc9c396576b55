/*
 * Advances the particles of a scene's emitters and keeps their states in step with the emitters.
 * An update first adds missing states and removes those without an emitter, then collects
 * component addresses, and only then simulates, in a plain loop or as jobs. That order matters,
 * because adding or removing components during the simulation could move what the jobs point at.
 * Requests made between updates wait in the state until a later update spawns them.
 */
#include <orvane/scene/ParticleSimulation.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include <orvane/core/JobSystem.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/Scene.h>

#include "particles/EmitterStep.h"

namespace orvane {
namespace {

// Emitters per job: enough work per job to pay for handing it out.
constexpr std::size_t kEmittersPerJob = 4;

// Borrowed pointers into the registry's storage, good for a single update.
struct EmitterWork {
    const ParticleEmitterComponent* emitter;
    ParticleStateComponent* state;
    const WorldTransformComponent* world; // null: identity
};

// Emitter entities in view order (the emitter storage from its last element to its
// first), each given a seeded particle state when it has none yet.
std::vector<Entity> prepareStates(Registry& registry)
{
    std::vector<Entity> emitters;
    const auto view = registry.view<ParticleEmitterComponent>();
    emitters.reserve(view.sizeHint());
    for (const Entity entity : view) {
        emitters.push_back(entity);
    }
    // States are added in a second loop, so the registry does not change while the view is being
    // walked.
    for (const Entity entity : emitters) {
        if (!registry.allOf<ParticleStateComponent>(entity)) {
            registry.emplace<ParticleStateComponent>(entity).rng = particles::seedFor(entity);
        }
    }
    return emitters;
}

void removeOrphanStates(Registry& registry)
{
    // Collected first, because removing a state inside the loop would alter the storage being
    // iterated.
    std::vector<Entity> orphans;
    for (const Entity entity : registry.view<ParticleStateComponent>()) {
        if (!registry.allOf<ParticleEmitterComponent>(entity)) {
            orphans.push_back(entity);
        }
    }
    for (const Entity entity : orphans) {
        registry.remove<ParticleStateComponent>(entity);
    }
}

void simulate(const EmitterWork& work, float dt)
{
    static const glm::mat4 identity(1.0f);
    particles::simulateEmitter(*work.emitter, *work.state, work.world != nullptr ? work.world->matrix : identity, dt);
}

} // namespace

void updateParticles(Scene& scene, float dt)
{
    updateParticles(scene, dt, &JobSystem::global());
}

void updateParticles(Scene& scene, float dt, JobSystem* jobs)
{
    Registry& registry = scene.registry();
    const std::vector<Entity> emitters = prepareStates(registry);
    removeOrphanStates(registry);
    // Written as !(dt > 0) so that NaN is refused too. States have been added and removed by now,
    // so a step of 0 still does that upkeep.
    if (emitters.empty() || !(dt > 0.0f) || !std::isfinite(dt)) {
        return;
    }

    // Component addresses are taken after the last removal, which may move states.
    std::vector<EmitterWork> work;
    work.reserve(emitters.size());
    for (const Entity entity : emitters) {
        work.push_back({&registry.get<ParticleEmitterComponent>(entity), &registry.get<ParticleStateComponent>(entity),
                        registry.tryGet<WorldTransformComponent>(entity)});
    }
    // Without a job system the emitters run one after another on the calling thread.
    if (jobs == nullptr) {
        for (const EmitterWork& item : work) {
            simulate(item, dt);
        }
        return;
    }
    // The lambda holds work by reference, so parallelFor must not return before its last range is
    // done. Each item has its own state, so ranges that do not overlap share nothing they write.
    jobs->parallelFor(work.size(), kEmittersPerJob, [&work, dt](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            simulate(work[i], dt);
        }
    });
}

// Requests add up until an update takes them; a count below 1 or an entity without an emitter is
// ignored.
void requestParticles(Scene& scene, Entity entity, int count)
{
    Registry& registry = scene.registry();
    if (count < 1 || !registry.valid(entity) || !registry.allOf<ParticleEmitterComponent>(entity)) {
        return;
    }
    ParticleStateComponent* state = registry.tryGet<ParticleStateComponent>(entity);
    if (state == nullptr) {
        // Only states that an update creates are seeded from the handle; this one
        // keeps the initial generator word.
        state = &registry.emplace<ParticleStateComponent>(entity);
    }
    // Added in 64 bits and then capped: 2147483000 waiting plus 1000 gives 2147484000, stored as
    // 2147483647 instead of overflowing.
    const std::int64_t sum = std::int64_t{std::max(0, state->requested)} + count;
    state->requested = static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

std::uint64_t particleCount(const Scene& scene)
{
    const Registry& registry = scene.registry();
    const ComponentStorage<ParticleStateComponent>* states = registry.storage<ParticleStateComponent>();
    std::uint64_t count = 0;
    // The storage pointer can be null, which counts as 0. States whose emitter is gone are counted
    // until the next update removes them.
    if (states != nullptr) {
        for (std::size_t position = 0; position < states->size(); ++position) {
            count += states->valueAt(position).particles.size();
        }
    }
    return count;
}

} // namespace orvane
