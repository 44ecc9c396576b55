/*
 * Checks the particle simulation by stepping small scenes with updateParticles and reading each
 * emitter's ParticleStateComponent. The tests cover how many particles appear, how they move and
 * expire, which inputs are ignored, and when state is created or dropped. Spawning tests let the
 * simulation create the state, while several motion tests plant one prepared particle so that the
 * result can be calculated by hand. The determinism tests compare whole runs bit by bit, which
 * works because the random sequence of an emitter starts from its entity handle.
 */
#include <orvane/scene/ParticleSimulation.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <orvane/core/JobSystem.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane::particle_tests {
namespace {

using Particle = ParticleStateComponent::Particle;

// An emitter whose particles outlive every test's steps and spawn only when asked.
ParticleEmitterComponent quietEmitter()
{
    // Everything not set here keeps the component's default, such as the speed that the direction
    // test relies on.
    ParticleEmitterComponent emitter;
    emitter.rate = 0.0f;
    emitter.lifetime = 100.0f;
    return emitter;
}

// An emitter has no state until an update or an accepted request creates it, so a missing
// component counts as zero particles.
std::size_t countOf(Scene& scene, Entity entity)
{
    const auto* state = scene.registry().tryGet<ParticleStateComponent>(entity);
    return state == nullptr ? 0 : state->particles.size();
}

// Runs each row in a scene of its own and compares the number of living particles after every
// step. Nothing expires here, so the counts can only grow or stay.
TEST(ParticleSpawning, CountsFollowRateBurstRequestsAndTheBudget)
{
    struct Case {
        std::string name;
        float rate;
        int burst;
        int maxParticles;
        bool playing;
        int request; // before the first update
        float dt;
        std::vector<std::size_t> countsAfterEachStep;
    };
    // At rate 10 a step of 0.25 is worth 2.5 particles: 2 appear and 0.5 is kept, so the next step
    // brings 3 and the total is 5. With rate 8 and step 0.5, the burst of 4 and the 4 from the
    // rate give 8, then 12.
    const Case cases[] = {
        {"rate carries the fraction", 10.0f, 0, 500, true, 0, 0.25f, {2, 5, 7, 10}},
        {"burst clipped to the budget, never repeated", 0.0f, 30, 10, true, 0, 0.25f, {10, 10, 10}},
        {"burst fires once when not playing", 20.0f, 30, 500, false, 0, 0.25f, {30, 30}},
        {"request spawns when not playing", 20.0f, 0, 500, false, 5, 0.25f, {5, 5}},
        {"request within the budget", 0.0f, 0, 3, true, 5, 0.25f, {3, 3}},
        {"burst and rate add up", 8.0f, 4, 500, true, 0, 0.5f, {8, 12}},
        {"zero step spawns nothing", 10.0f, 7, 500, true, 3, 0.0f, {0, 0}},
        {"negative budget holds nothing", 10.0f, 7, -5, true, 3, 0.25f, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Particles");
        const Entity entity = scene.createEntity("emitter");
        ParticleEmitterComponent emitter = quietEmitter();
        emitter.rate = c.rate;
        emitter.burst = c.burst;
        emitter.maxParticles = c.maxParticles;
        emitter.playing = c.playing;
        scene.registry().emplace<ParticleEmitterComponent>(entity, emitter);
        // The request is made before any update, so it must be stored until a step with a positive
        // length spawns it.
        requestParticles(scene, entity, c.request);
        for (std::size_t step = 0; step < c.countsAfterEachStep.size(); ++step) {
            updateParticles(scene, c.dt);
            EXPECT_EQ(countOf(scene, entity), c.countsAfterEachStep[step]) << "after step " << step + 1;
        }
    }
}

// Requests of zero or less, or for an entity without an emitter, must leave no trace in the
// registry.
TEST(ParticleSpawning, IgnoredRequestsCreateNothing)
{
    Scene scene("Particles");
    const Entity emitter = scene.createEntity("emitter");
    const Entity plain = scene.createEntity("plain");
    scene.registry().emplace<ParticleEmitterComponent>(emitter, quietEmitter());

    requestParticles(scene, emitter, 0);
    requestParticles(scene, emitter, -4);
    requestParticles(scene, plain, 5);
    // This handle was never handed out by the scene, so the call has to cope with an entity that
    // does not exist.
    requestParticles(scene, Entity{12345}, 5);
    EXPECT_FALSE(scene.registry().allOf<ParticleStateComponent>(emitter));
    EXPECT_FALSE(scene.registry().allOf<ParticleStateComponent>(plain));
    // The update may now create a state for the emitter, but with a zero rate and the ignored
    // requests nothing is left to spawn.
    updateParticles(scene, 0.1f);
    EXPECT_EQ(particleCount(scene), 0u);
}

// A zero step spawns nothing and leaves the burst pending, yet it already creates and seeds the
// state.
TEST(ParticleSpawning, FirstUpdateSeedsFromTheHandleEvenWithAZeroStep)
{
    Scene scene("Particles");
    const Entity entity = scene.createEntity("emitter");
    scene.registry().emplace<ParticleEmitterComponent>(entity);

    updateParticles(scene, 0.0f);

    const auto& state = scene.registry().get<ParticleStateComponent>(entity);
    EXPECT_TRUE(state.particles.empty());
    EXPECT_FALSE(state.burstFired);
    // The expected seed is computed from the handle alone, so the same handle gives the same
    // sequence in every run.
    EXPECT_EQ(state.rng, 0x9E3779B9u ^ (toIntegral(entity) * 0x9E3779B1u));
}

// Combines extreme rates with the largest int for burst, budget and requests, to check that no sum
// overflows and no count escapes the limit.
TEST(ParticleSpawning, HugeSettingsStayWithinTheDocumentedBudget)
{
    constexpr int kIntMax = std::numeric_limits<int>::max();
    const float hugeRates[] = {1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (const float rate : hugeRates) {
        SCOPED_TRACE(rate);
        Scene scene("Particles");
        const Entity entity = scene.createEntity("emitter");
        ParticleEmitterComponent emitter = quietEmitter();
        emitter.rate = rate;
        emitter.burst = kIntMax;
        emitter.maxParticles = kIntMax;
        scene.registry().emplace<ParticleEmitterComponent>(entity, emitter);
        requestParticles(scene, entity, kIntMax);
        // Adding the second request to the first would overflow an int, so the stored amount must
        // stop at the maximum.
        requestParticles(scene, entity, kIntMax);
        EXPECT_EQ(scene.registry().get<ParticleStateComponent>(entity).requested, kIntMax);

        updateParticles(scene, 0.5f);
        updateParticles(scene, 0.5f);
        // The emitter's own maxParticles is far larger, so kMaxParticlesPerEmitter is the limit
        // that applies.
        EXPECT_EQ(particleCount(scene), static_cast<std::uint64_t>(kMaxParticlesPerEmitter));
        // The carried fraction must lie in [0, 1) even for an infinite or NaN rate. NaN fails both
        // comparisons, so it cannot slip through.
        EXPECT_GE(scene.registry().get<ParticleStateComponent>(entity).spawnAccumulator, 0.0f);
        EXPECT_LT(scene.registry().get<ParticleStateComponent>(entity).spawnAccumulator, 1.0f);
    }
}

TEST(ParticleSpawning, StepsThatAreNotFinitePositiveNumbersChangeNothing)
{
    Scene scene("Particles");
    const Entity entity = scene.createEntity("emitter");
    scene.registry().emplace<ParticleEmitterComponent>(entity);
    updateParticles(scene, 0.5f);
    // This has to be a copy, because the following updates work on the vector inside the registry.
    const auto before = scene.registry().get<ParticleStateComponent>(entity).particles;
    ASSERT_FALSE(before.empty());

    for (const float dt : {-1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        updateParticles(scene, dt);
    }
    const auto& after = scene.registry().get<ParticleStateComponent>(entity).particles;
    ASSERT_EQ(after.size(), before.size());
    // Comparing bytes proves that not even a rounding difference arose. The sizes are asserted
    // first so that the comparison stays within both buffers.
    EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * sizeof(Particle)), 0);
}

// One emitter holding one hand-made particle, already past its burst.
struct SingleParticle {
    // The scene must be declared before the entity, whose initializer calls it: members are
    // initialized in the order of their declaration.
    Scene scene{"Particles"};
    Entity entity = scene.createEntity("emitter");

    explicit SingleParticle(const ParticleEmitterComponent& emitter, const Particle& particle)
    {
        scene.registry().emplace<ParticleEmitterComponent>(entity, emitter);
        ParticleStateComponent& state = scene.registry().emplace<ParticleStateComponent>(entity);
        // Without this the first update would still fire the emitter's burst and could add
        // particles beside the prepared one.
        state.burstFired = true;
        state.particles.push_back(particle);
    }

    // Looks the state up on each call, so the tests see the current particles after an update and
    // hold no reference across it.
    const std::vector<Particle>& particles() const
    {
        return scene.registry().get<ParticleStateComponent>(entity).particles;
    }
};

// The age goes from 0.5 to 0.75 and then to 1.0, which equals the lifetime, so the particle is
// gone at equality and not one step later. These values are exact in binary, so rounding cannot
// blur the limit.
TEST(ParticleMotion, ParticlesExpireExactlyAtTheirLifetime)
{
    Particle particle;
    particle.age = 0.5f;
    particle.lifetime = 1.0f;
    SingleParticle fixture(quietEmitter(), particle);

    updateParticles(fixture.scene, 0.25f);
    ASSERT_EQ(fixture.particles().size(), 1u);
    EXPECT_FLOAT_EQ(fixture.particles()[0].age, 0.75f);
    updateParticles(fixture.scene, 0.25f);
    EXPECT_TRUE(fixture.particles().empty());
}

// Compares one step with the result worked out by hand. The particle starts at the origin, so its
// position afterwards shows which velocity was used to move it.
TEST(ParticleMotion, GravityAndDragChangeTheVelocity)
{
    struct Case {
        const char* name;
        float gravity;
        float drag;
        glm::vec3 startVelocity;
        float dt;
        glm::vec3 expectedVelocity;
    };
    // Gravity is a multiple of 9.81, so 2 over half a second takes 9.81 from the y velocity. Drag
    // scales the velocity by exp(-drag * dt), and a negative drag must not speed the particle up.
    const Case cases[] = {
        {"gravity 1", 1.0f, 0.0f, {0, 0, 0}, 0.1f, {0, -0.981f, 0}},
        {"gravity 2 on a moving particle", 2.0f, 0.0f, {1, 1, 0}, 0.5f, {1, 1 - 9.81f, 0}},
        {"drag 1", 0.0f, 1.0f, {2, 0, -4}, 0.5f, glm::vec3(2, 0, -4) * std::exp(-0.5f)},
        {"negative drag acts as none", 0.0f, -3.0f, {2, 0, 0}, 0.5f, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleEmitterComponent emitter = quietEmitter();
        emitter.gravity = c.gravity;
        emitter.drag = c.drag;
        Particle particle;
        particle.velocity = c.startVelocity;
        particle.lifetime = 10.0f;
        SingleParticle fixture(emitter, particle);

        updateParticles(fixture.scene, c.dt);
        const Particle& moved = fixture.particles().at(0);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(moved.velocity[axis], c.expectedVelocity[axis], 1e-5f);
            // The position uses the velocity after the change: for gravity 1 and 0.1 seconds it is
            // -0.981 * 0.1 = -0.0981, where the old velocity would give 0.
            EXPECT_NEAR(moved.position[axis], c.expectedVelocity[axis] * c.dt, 1e-5f);
        }
    }
}

// With no spread and no speed variation all particles share one velocity, so the emitter's
// rotation alone decides the direction.
TEST(ParticleMotion, SpreadZeroEmitsAlongTheEmittersYAxisInWorldSpace)
{
    Scene scene("Particles");
    const Entity entity = scene.createEntity("emitter");
    auto& transform = scene.registry().get<TransformComponent>(entity);
    transform.position = {5, 1, 0};
    transform.rotation = {0, 0, 90}; // +Y turns into -X
    // Position and rotation were written directly, so the stored world matrices have to be
    // refreshed before the simulation runs.
    scene.updateWorldTransforms();
    ParticleEmitterComponent emitter = quietEmitter();
    emitter.spread = 0.0f;
    emitter.speedVariation = 0.0f;
    emitter.burst = 20;
    scene.registry().emplace<ParticleEmitterComponent>(entity, emitter);

    updateParticles(scene, 0.1f);
    const auto& particles = scene.registry().get<ParticleStateComponent>(entity).particles;
    ASSERT_EQ(particles.size(), 20u);
    for (const Particle& particle : particles) {
        // The emitter's default speed is 2, and the turned Y axis points along -X.
        EXPECT_NEAR(particle.velocity.x, -2.0f, 1e-5f);
        EXPECT_NEAR(particle.velocity.y, 0.0f, 1e-5f);
        EXPECT_NEAR(particle.velocity.z, 0.0f, 1e-5f);
        // Started at the emitter and moved on by its share of the step.
        EXPECT_NEAR(particle.position.x, 5.0f - 2.0f * particle.age, 1e-5f);
        EXPECT_NEAR(particle.position.y, 1.0f, 1e-5f);
        // New particles have ages spread within the step: one aged 0.05 has already moved from x =
        // 5 to 4.9. An age equal to the whole step is excluded.
        EXPECT_GE(particle.age, 0.0f);
        EXPECT_LT(particle.age, 0.1f);
    }
}

// Uses two emitters per row, one at rest to check the starting positions and one moving to check
// the directions.
TEST(ParticleMotion, ShapesAndSpreadBoundWhereParticlesStartAndGo)
{
    struct Case {
        const char* name;
        ParticleShape shape;
        float spread;
    };
    const Case cases[] = {
        {"sphere, all directions", ParticleShape::Sphere, 180.0f},
        {"box, narrow cone", ParticleShape::Box, 10.0f},
        {"point, half sphere", ParticleShape::Point, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Particles");
        const Entity entity = scene.createEntity("emitter");
        ParticleEmitterComponent emitter = quietEmitter();
        emitter.shape = c.shape;
        emitter.shapeSize = 0.5f;
        emitter.spread = c.spread;
        emitter.speed = 0.0f; // positions stay where they were spawned
        // In local space the positions are relative to the emitter, so the bounds below can be
        // measured from the origin.
        emitter.worldSpace = false;
        emitter.burst = 2000;
        // The budget has to match the burst, otherwise it could clip the sample to fewer
        // particles.
        emitter.maxParticles = 2000;
        scene.registry().emplace<ParticleEmitterComponent>(entity, emitter);
        ParticleEmitterComponent moving = emitter;
        moving.speed = 1.0f;
        // A fixed speed of 1 makes each velocity a unit vector, whose y component is the cosine of
        // its angle to the Y axis.
        moving.speedVariation = 0.0f;
        const Entity second = scene.createEntity("moving");
        scene.registry().emplace<ParticleEmitterComponent>(second, moving);

        updateParticles(scene, 0.01f);
        // No unit vector has a y above 1, so the first particle can already lower this value.
        float lowestY = 1.0f;
        for (const Particle& particle : scene.registry().get<ParticleStateComponent>(entity).particles) {
            switch (c.shape) {
            case ParticleShape::Sphere:
                EXPECT_LE(glm::length(particle.position), 0.5f + 1e-5f);
                break;
            case ParticleShape::Box:
                EXPECT_LE(std::abs(particle.position.x), 0.5f);
                EXPECT_LE(std::abs(particle.position.y), 0.5f);
                EXPECT_LE(std::abs(particle.position.z), 0.5f);
                break;
            case ParticleShape::Point:
                EXPECT_EQ(particle.position, glm::vec3(0.0f));
                break;
            }
        }
        // A direction lies within the cone when its y is at least this cosine: about 0.985 for 10
        // degrees, 0 for 90 and -1 for 180.
        const float cosSpread = std::cos(glm::radians(c.spread));
        for (const Particle& particle : scene.registry().get<ParticleStateComponent>(second).particles) {
            EXPECT_NEAR(glm::length(particle.velocity), 1.0f, 1e-5f);
            EXPECT_GE(particle.velocity.y, cosSpread - 1e-5f);
            lowestY = std::min(lowestY, particle.velocity.y);
        }
        // At 180 degrees the cosine bound accepts every unit vector, so this checks that downward
        // directions really occur. The exact comparison works because the value comes unchanged
        // from the table.
        if (c.spread == 180.0f) {
            EXPECT_LT(lowestY, -0.9f); // all directions, downwards too
        }
    }
}

// Varies shape, space and burst with periods 3, 2 and 5, so any 30 consecutive emitters cover
// every combination. Emitter 7, for example, has shape 1, local space, a burst of 2 and a rate of
// 37.
void addEmitters(Scene& scene, int count)
{
    for (int i = 0; i < count; ++i) {
        const Entity entity = scene.createEntity("emitter " + std::to_string(i));
        scene.registry().get<TransformComponent>(entity).position = {float(i), 0.0f, float(-i)};
        scene.registry().get<TransformComponent>(entity).rotation = {float(i * 7), float(i * 13), 0.0f};
        ParticleEmitterComponent emitter;
        emitter.shape = static_cast<ParticleShape>(i % 3);
        emitter.worldSpace = i % 2 == 0;
        emitter.gravity = 0.5f;
        emitter.drag = 0.2f;
        emitter.rate = 30.0f + float(i);
        emitter.burst = i % 5;
        scene.registry().emplace<ParticleEmitterComponent>(entity, emitter);
    }
    scene.updateWorldTransforms();
}

// Builds the same scene from scratch for each run, so that handles, and with them the seeds, agree
// between runs. The 90 steps cover 1.5 seconds, and a null job system gives the serial reference.
std::vector<std::vector<Particle>> runSteps(JobSystem* jobs)
{
    Scene scene("Particles");
    addEmitters(scene, 37);
    for (int step = 0; step < 90; ++step) {
        updateParticles(scene, 1.0f / 60.0f, jobs);
    }
    std::vector<std::vector<Particle>> result;
    for (const Entity entity : scene.registry().view<ParticleEmitterComponent>()) {
        // Copies the particles out, since the scene is destroyed when the function returns.
        result.push_back(scene.registry().get<ParticleStateComponent>(entity).particles);
    }
    return result;
}

// Compares the stored bytes and not float values, so even 0.0 and -0.0 count as different. The
// size check comes first because memcmp reads the same length from both buffers.
bool sameBits(const std::vector<std::vector<Particle>>& a, const std::vector<std::vector<Particle>>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size() || std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(Particle)) != 0) {
            return false;
        }
    }
    return true;
}

// Takes the serial run as the reference for one worker, eight workers and the global job system.
TEST(ParticleDeterminism, ResultsDoNotDependOnTheNumberOfWorkers)
{
    const auto serial = runSteps(nullptr);
    // Two empty results would compare as equal, so the reference must hold particles for the
    // comparisons to mean anything.
    ASSERT_FALSE(serial.empty());
    ASSERT_FALSE(serial.front().empty());
    JobSystem one(1);
    JobSystem eight(8);
    EXPECT_TRUE(sameBits(runSteps(&one), serial));
    EXPECT_TRUE(sameBits(runSteps(&eight), serial));
    EXPECT_TRUE(sameBits(runSteps(&JobSystem::global()), serial));
}

// Two default emitters, updated once by half a second: ten particles each.
struct TwoEmitters {
    // Declared first because both entities are created from it.
    Scene scene{"Particles"};
    Entity first = scene.createEntity("first");
    Entity second = scene.createEntity("second");

    TwoEmitters()
    {
        scene.registry().emplace<ParticleEmitterComponent>(first);
        scene.registry().emplace<ParticleEmitterComponent>(second);
        updateParticles(scene, 0.5f);
    }

    const std::vector<Particle>& particlesOf(Entity entity) const
    {
        return scene.registry().get<ParticleStateComponent>(entity).particles;
    }
};

// Both emitters have the same settings and the same update, so a difference in their first
// particles has to come from the seed taken from the handle.
TEST(ParticleDeterminism, EmittersWithDistinctHandlesDrawDistinctParticles)
{
    const TwoEmitters emitters;
    const auto& first = emitters.particlesOf(emitters.first);
    const auto& second = emitters.particlesOf(emitters.second);
    ASSERT_EQ(first.size(), 10u);
    ASSERT_EQ(second.size(), 10u);
    EXPECT_NE(first[0].velocity, second[0].velocity);
}

// A state whose emitter is gone lives on until the next update, so particleCount still includes it
// in between.
TEST(ParticleLifecycle, RemovingTheEmitterDropsItsParticlesAtTheNextUpdate)
{
    TwoEmitters emitters;
    Scene& scene = emitters.scene;
    EXPECT_EQ(particleCount(scene), 20u);

    scene.registry().remove<ParticleEmitterComponent>(emitters.second);
    EXPECT_EQ(particleCount(scene), 20u); // the state goes with the next update
    // A zero step spawns and moves nothing, but it must still clear away states without an
    // emitter. The first emitter keeps its ten particles.
    updateParticles(scene, 0.0f);
    EXPECT_FALSE(scene.registry().allOf<ParticleStateComponent>(emitters.second));
    EXPECT_EQ(particleCount(scene), 10u);
}

} // namespace
} // namespace orvane::particle_tests
