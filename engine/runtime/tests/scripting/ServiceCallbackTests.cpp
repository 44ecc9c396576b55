/*
 * Calls the engine table's service entries directly and checks their numeric answers and output
 * buffers. The audio, animation, navigation and timeline tests first call without the service,
 * then hand a local one to the runner, call again and detach it at the end. Particle calls need no
 * such service, as they work on the entity's components. The op numbers choose the action within
 * one entry, and unusable input is expected to give a plain failure value.
 */
#include <array>
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include <orvane/runtime/AnimationSystem.h>
#include <orvane/runtime/AudioWorld.h>
#include <orvane/runtime/NavigationWorld.h>
#include <orvane/runtime/TimelineSystem.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/ParticleComponents.h>
#include <orvane/scene/ParticleSimulation.h>
#include <orvane/test/TempDir.h>

#include "scripting/CallbackFixture.h"
#include "services/physics/PhysicsScenes.h"

namespace orvane::test {
namespace {

using ServiceCallbacks = CallbackTest;

TEST_F(ServiceCallbacks, MixerBusesAndSoundsGoToTheAudioWorld)
{
    // Without audio, or without a bus name, only the volume query answers (1).
    for (int op = 0; op <= 3; ++op) {
        // Reading a volume without audio gives 1, so a script sees full volume, not silence.
        EXPECT_EQ(api->audioBus(user(), "music", op, 0.5f), op == 1 ? 1.0f : 0.0f) << op;
    }
    EXPECT_EQ(api->sound(user(), probeHandle(), 1), 0);

    auto audio = AudioWorld::create(scene, AudioWorld::Options{.root = {}, .openDevice = false});
    ASSERT_TRUE(audio.has_value()) << audio.error().message;
    runner.setAudio(audio->get());
    // Set as "Music" and read back as "music": bus names match whatever their case.
    EXPECT_EQ(api->audioBus(user(), "Music", 0, 0.25f), 0.25f);
    EXPECT_EQ(api->audioBus(user(), "music", 1, 0.0f), 0.25f);
    EXPECT_EQ(api->audioBus(user(), "sfx", 3, 0.0f), 0.0f);
    EXPECT_EQ(api->audioBus(user(), "sfx", 2, 1.0f), 1.0f);
    EXPECT_EQ(api->audioBus(user(), "sfx", 3, 0.0f), 1.0f);
    // Op 2 answers 1 for a change that was made, even when the flag is set to 0. Op 3 is the one
    // that reads the flag.
    EXPECT_EQ(api->audioBus(user(), "sfx", 2, 0.0f), 1.0f);
    EXPECT_EQ(api->audioBus(user(), "sfx", 7, 0.0f), 0.0f);
    EXPECT_EQ(api->audioBus(user(), "crowd", 0, 0.5f), 0.0f);
    EXPECT_EQ(api->audioBus(user(), "crowd", 2, 1.0f), 0.0f);
    EXPECT_EQ(api->audioBus(user(), nullptr, 1, 0.0f), 1.0f);
    EXPECT_EQ(api->audioBus(user(), nullptr, 0, 0.5f), 0.0f);
    // The probe has no audio source: the world's answer.
    for (int op = 0; op <= 2; ++op) {
        EXPECT_EQ(api->sound(user(), probeHandle(), op), 0) << op;
    }
    // The runner belongs to the fixture and outlives this local audio world, so it must let go of
    // the pointer before the test returns.
    runner.setAudio(nullptr);
}

TEST_F(ServiceCallbacks, AnimationWithoutAStateMachine)
{
    EXPECT_EQ(api->animation(user(), probeHandle(), nullptr, 0), 0);
    TempDir project;
    AnimationSystem animation(scene, project.path());
    runner.setAnimation(&animation);
    // With a system attached, op 0 answers 1 even for an entity that has no state machine, while
    // ops 1 and 2 still answer 0.
    EXPECT_EQ(api->animation(user(), probeHandle(), nullptr, 0), 1);
    EXPECT_EQ(api->animation(user(), probeHandle(), nullptr, 1), 0);
    EXPECT_EQ(api->animation(user(), probeHandle(), "Walk", 2), 0);
    EXPECT_EQ(api->animationBlend(user(), probeHandle(), "Walk", 0.3f), 0);
    EXPECT_EQ(api->animParam(user(), probeHandle(), 0, "speed", 1.0f), 0);
    // The four characters have no terminator, so the comparison below passes the size. A failed
    // query must leave the buffer as it was.
    char out[4] = {'k', 'e', 'e', 'p'};
    EXPECT_EQ(api->animState(user(), probeHandle(), out, sizeof(out)), -1);
    EXPECT_EQ(std::string(out, sizeof(out)), "keep");
    for (const std::uint64_t dead : deadHandles()) {
        EXPECT_EQ(api->animation(user(), dead, nullptr, 0), 0);
        EXPECT_EQ(api->animState(user(), dead, out, sizeof(out)), -1);
    }
    runner.setAnimation(nullptr);
}

TEST_F(ServiceCallbacks, ParticleEmittersStartStopBurstAndCount)
{
    auto& emitter = scene.registry().emplace<ParticleEmitterComponent>(probe);
    // With a rate of 0 nothing is emitted over time, so the particles counted at the end come from
    // the requested bursts.
    emitter.rate = 0.0f;
    EXPECT_EQ(api->particles(user(), probeHandle(), 3, 0), 0); // no state yet
    EXPECT_EQ(api->particles(user(), probeHandle(), 0, 0), 1);
    EXPECT_FALSE(emitter.playing);
    EXPECT_EQ(api->particles(user(), probeHandle(), 1, 0), 1);
    EXPECT_TRUE(emitter.playing);

    // The first update creates the ParticleStateComponent that the next line fetches and that
    // burst requests are added to.
    updateParticles(scene, kScriptStep, nullptr);
    const auto& state = scene.registry().get<ParticleStateComponent>(probe);
    EXPECT_EQ(api->particles(user(), probeHandle(), 2, -1), 1);
    EXPECT_EQ(state.requested, 0);
    EXPECT_EQ(api->particles(user(), probeHandle(), 2, 5), 1);
    EXPECT_EQ(state.requested, 5);
    // Five are already waiting, so adding INT_MAX would overflow an int. The sum has to stop at
    // INT_MAX.
    EXPECT_EQ(api->particles(user(), probeHandle(), 2, INT_MAX), 1);
    EXPECT_EQ(state.requested, INT_MAX);
    updateParticles(scene, kScriptStep, nullptr);
    EXPECT_EQ(api->particles(user(), probeHandle(), 3, 0), static_cast<int>(state.particles.size()));
    EXPECT_GT(state.particles.size(), 0u);

    const Entity bare = scene.createEntity("bare");
    for (int op = 0; op <= 3; ++op) {
        EXPECT_EQ(api->particles(user(), handleOf(bare), op, 1), 0) << op;
    }
}

TEST_F(ServiceCallbacks, NavigationPathsAreCopiedUpToTheCapacity)
{
    const float from[3] = {-8.0f, 0.0f, -8.0f};
    const float to[3] = {8.0f, 0.0f, 8.0f};
    EXPECT_EQ(api->navigation(user(), script::kNoEntity, 0, from, to, nullptr, 10), 0);

    runtime_tests::addFloor(scene, 10.0f);
    scene.registry().emplace<NavAgentComponent>(probe);
    scene.updateWorldTransforms();
    NavigationWorld navigation(scene);
    ASSERT_TRUE(navigation.build());
    runner.setNavigation(&navigation);
    // The direct answer is the reference for the callback. At least two points are needed, or a
    // capacity of 1 would not cut anything off.
    const std::size_t points = navigation.findPath({-8.0f, 0.0f, -8.0f}, {8.0f, 0.0f, 8.0f}).size();
    ASSERT_GE(points, 2u);

    // The entity is not used for paths.
    EXPECT_EQ(api->navigation(user(), script::kNoEntity, 0, from, to, nullptr, 100), static_cast<int>(points));
    // Each point takes three floats, so this has room for three points. The -1 fill shows what was
    // written: with a capacity of 1, out[0] changes and out[3], the start of the second point,
    // does not.
    std::array<float, 9> out;
    out.fill(-1.0f);
    EXPECT_EQ(api->navigation(user(), script::kNoEntity, 0, from, to, out.data(), 1), 1);
    EXPECT_NE(out[0], -1.0f);
    EXPECT_EQ(out[3], -1.0f);
    EXPECT_EQ(api->navigation(user(), script::kNoEntity, 0, from, to, out.data(), -4), 0);
    EXPECT_EQ(api->navigation(user(), script::kNoEntity, 0, nullptr, to, out.data(), 3), 0);

    // Op 1 takes its destination in the first point argument, which is why `to` stands where
    // `from` did. Op 3 then tells whether the agent has a destination: 1 after op 1, 0 once op 2
    // has cleared it.
    EXPECT_EQ(api->navigation(user(), probeHandle(), 1, to, nullptr, nullptr, 0), 1);
    EXPECT_EQ(api->navigation(user(), probeHandle(), 3, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(api->navigation(user(), probeHandle(), 2, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(api->navigation(user(), probeHandle(), 3, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(api->navigation(user(), probeHandle(), 1, nullptr, nullptr, nullptr, 0), 0);
    for (const std::uint64_t dead : deadHandles()) {
        EXPECT_EQ(api->navigation(user(), dead, 2, nullptr, nullptr, nullptr, 0), 0);
    }
    runner.setNavigation(nullptr);
}

TEST_F(ServiceCallbacks, TimelinesAnswerForAnEntityAndForEvents)
{
    float time = 9.0f;
    EXPECT_EQ(api->timeline(user(), probeHandle(), 1, nullptr, nullptr), 0);
    TempDir project;
    TimelineSystem timelines(scene, project.path());
    runner.setTimelines(&timelines);
    EXPECT_EQ(api->timeline(user(), probeHandle(), 0, nullptr, nullptr), 0); // no timeline on it
    EXPECT_EQ(api->timeline(user(), probeHandle(), 1, nullptr, nullptr), 1);
    EXPECT_EQ(api->timeline(user(), probeHandle(), 2, nullptr, nullptr), 0);
    // The time starts at 9, so reading 0 proves that the call wrote it. The next query shows that
    // the output pointer may be null.
    EXPECT_EQ(api->timeline(user(), probeHandle(), 3, nullptr, &time), 1);
    EXPECT_EQ(time, 0.0f);
    EXPECT_EQ(api->timeline(user(), probeHandle(), 3, nullptr, nullptr), 1);
    EXPECT_EQ(api->timeline(user(), probeHandle(), 9, nullptr, nullptr), 0);
    EXPECT_EQ(api->timeline(user(), script::kNoEntity, 4, "door", nullptr), 0);
    EXPECT_EQ(api->timeline(user(), script::kNoEntity, 4, nullptr, nullptr), 0);
    // Ops 1 and 3 answered 1 for the live probe, so the 0 here comes from the dead handle and not
    // from the missing timeline.
    for (const std::uint64_t dead : deadHandles()) {
        EXPECT_EQ(api->timeline(user(), dead, 1, nullptr, nullptr), 0);
        EXPECT_EQ(api->timeline(user(), dead, 3, nullptr, &time), 0);
    }
    runner.setTimelines(nullptr);
}

} // namespace
} // namespace orvane::test
