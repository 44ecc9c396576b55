// What behaviours see of the order of one step: the lists they draw into, timeline
// events, contacts, physics for what they spawn, and timeline sounds.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <orvane/runtime/AudioWorld.h>
#include <orvane/runtime/DebugDraw.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/runtime/Simulation.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/BehaviourComponents.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/TimelineAsset.h>
#include <orvane/scene/TimelineFile.h>

#include "SimulationFixture.h"
#include "scripting/ScriptScenes.h"
#include "scripting/TestBehaviours.h"
#include "services/audio/AudioClips.h"
#include "services/physics/PhysicsScenes.h"

namespace orvane::test {
namespace {

using Instance = TestBehaviours::Instance;
using TrackKind = TimelineAsset::TrackKind;

// A timeline of one track of the playing entity with one key.
void writeOneKeyTimeline(const std::filesystem::path& file, TrackKind kind, float time, std::string text = {})
{
    TimelineAsset timeline;
    timeline.duration = 2.0f;
    TimelineAsset::Key key;
    key.time = time;
    key.text = std::move(text);
    TimelineAsset::setKey(timeline.track(kind, ""), key);
    ASSERT_TRUE(saveTimeline(timeline, file).has_value());
}

void playTimeline(Scene& scene, Entity entity, std::string file)
{
    TimelineComponent component;
    component.timeline = std::move(file);
    scene.registry().emplace<TimelineComponent>(entity, component);
}

// Every cached world matrix against the one made now along its parent chain, without
// the cache (a full pass would keep what it finds current). A stale one is off by a
// step's motion at least, far above the rounding of the other product order.
void expectCachedWorldsMatchParentChains(Scene& scene)
{
    for (const Entity entity : scene.registry().view<const WorldTransformComponent>()) {
        const glm::mat4& cached = scene.registry().get<WorldTransformComponent>(entity).matrix;
        const glm::mat4 now = scene.worldMatrix(entity);
        float off = 0.0f;
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                off = std::max(off, std::abs(cached[column][row] - now[column][row]));
            }
        }
        EXPECT_LT(off, 1e-4f) << scene.nameOf(entity);
    }
}

TEST(SimulationStepOrder, TheHudAndDebugListsAreEmptyWheneverBehavioursStartAStep)
{
    SimulationProject project;
    addScripted(project.scene, "painter", "Painter");
    Simulation* running = nullptr;
    std::vector<bool> sawEmpty;
    TestBehaviours behaviours({{.name = "Painter", .update = [&](Instance& self, float) {
                                    sawEmpty.push_back(running->hud().empty() && running->debugDraw().empty());
                                    const float rect[4] = {0.0f, 0.0f, 10.0f, 10.0f};
                                    const float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                                    const float from[3] = {0.0f, 0.0f, 0.0f};
                                    const float to[3] = {1.0f, 1.0f, 1.0f};
                                    self.api->drawRect(self.api->user, rect, color);
                                    self.api->debugDraw(self.api->user, 0, from, to, color);
                                    return 0;
                                }}});
    Simulation simulation(project.scene, kSixtieth);
    running = &simulation;
    simulation.setScripts(behaviours.module, &project.input);
    stepTimes(simulation, 3);
    EXPECT_EQ(sawEmpty, std::vector<bool>(3, true));
    // What the last step drew stays for the renderer.
    EXPECT_EQ(simulation.hud().rects.size(), 1u);
    EXPECT_EQ(simulation.debugDraw().lines.size(), 1u);
}

TEST(SimulationStepOrder, ATimelineEventIsSeenByTheBehavioursOfTheNextStep)
{
    SimulationProject project;
    // 0.04 s lies within the third step (1/30 .. 1/20 s).
    writeOneKeyTimeline(project.folder / "cue.otimeline", TrackKind::Event, 0.04f, "go");
    const Entity watcher = addScripted(project.scene, "watcher", "Watcher");
    playTimeline(project.scene, watcher, "cue.otimeline");
    std::vector<int> seen;
    TestBehaviours behaviours({{.name = "Watcher", .update = [&](Instance& self, float) {
                                    seen.push_back(
                                        self.api->timeline(self.api->user, script::kNoEntity, 4, "go", nullptr));
                                    return 0;
                                }}});
    Simulation simulation(project.scene, kSixtieth);
    simulation.setProjectRoot(project.folder.path());
    simulation.setScripts(behaviours.module, &project.input);
    stepTimes(simulation, 5);
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 1, 0}));
}

TEST(SimulationStepOrder, ContactsReachBehavioursInTheStepTheyStart)
{
    SimulationProject project;
    const Entity floor = runtime_tests::addFloor(project.scene);
    // Resting a hair inside the floor: touching from the first step on.
    const Entity box =
        runtime_tests::addBox(project.scene, "box", {0.0f, 0.49f, 0.0f}, glm::vec3(1.0f), BodyMotion::Dynamic);
    project.scene.registry().emplace<ScriptComponent>(box, ScriptComponent{"Toucher", ""});
    TestBehaviours behaviours({{.name = "Toucher"}});
    Simulation simulation(project.scene, kSixtieth);
    simulation.setScripts(behaviours.module, &project.input);
    simulation.step();

    std::vector<std::string> phases;
    for (const BehaviourCall& call : behaviours.calls) {
        phases.push_back(call.phase);
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"create", "start", "update", "collision"}));
    EXPECT_EQ(behaviours.calls.back().other, handleOf(floor));
}

TEST(SimulationStepOrder, AColliderSpawnedByABehaviourHasPhysicsInTheSameStep)
{
    SimulationProject project;
    addScripted(project.scene, "spawner", "Spawner");
    std::optional<Entity> spawned;
    std::vector<int> pushed;
    Scene& scene = project.scene;
    TestBehaviours behaviours({{.name = "Spawner", .update = [&](Instance& self, float) {
                                    if (!spawned) {
                                        spawned = runtime_tests::addBox(scene, "crate", {0.0f, 5.0f, 0.0f},
                                                                        glm::vec3(1.0f), BodyMotion::Dynamic);
                                    }
                                    const float up[3] = {0.0f, 1.0f, 0.0f};
                                    pushed.push_back(self.api->addForce(self.api->user, handleOf(*spawned), up, 1));
                                    return 0;
                                }}});
    Simulation simulation(scene, kSixtieth);
    simulation.setScripts(behaviours.module, &project.input);
    stepTimes(simulation, 2);
    // No world while the crate is new; the step that made it made the world too.
    EXPECT_EQ(pushed, (std::vector<int>{0, 1}));
}

// Behaviours of the next step and the renderer read the cached world matrices: they
// must show where this step's physics put a body (and what it carries), not where
// it was before.
TEST(SimulationStepOrder, WorldTransformsShowThisStepsPhysicsRightAfterIt)
{
    SimulationProject project;
    Scene& scene = project.scene;
    const Entity box = runtime_tests::addBox(scene, "box", {0.0f, 5.0f, 0.0f}, glm::vec3(1.0f), BodyMotion::Dynamic);
    const Entity lamp = scene.createEntity("lamp", Uuid(), box);
    transformOf(scene, lamp).position = {0.0f, 1.0f, 0.0f};
    Simulation simulation(scene, kSixtieth);
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        simulation.step();
        const glm::vec3 position = transformOf(scene, box).position;
        EXPECT_LT(position.y, 5.0f) << "the body falls";
        const auto worldPosition = [&](Entity entity) {
            return glm::vec3(scene.registry().get<WorldTransformComponent>(entity).matrix[3]);
        };
        EXPECT_LT(glm::distance(worldPosition(box), position), 1e-5f);
        EXPECT_LT(glm::distance(worldPosition(lamp), position + glm::vec3(0.0f, 1.0f, 0.0f)), 1e-5f);
    }
}

// The pass after physics refreshes only what physics moved and what hangs below it:
// after every step each cached matrix must still be current, and count as such, with
// bodies deep in rotated and scaled frames, a body riding on another body, entities
// that nothing moves, and entities reparented onto and off moving bodies between
// steps.
TEST(SimulationStepOrder, CachedWorldsAfterAStepMatchTheirParentChains)
{
    SimulationProject project;
    Scene& scene = project.scene;
    runtime_tests::addFloor(scene);
    const Entity frame = scene.createEntity("frame");
    transformOf(scene, frame) = {{2.0f, 0.5f, 1.0f}, {0.0f, 30.0f, 5.0f}, {2.0f, 1.5f, 2.0f}};
    const Entity arm = scene.createEntity("arm", Uuid(), frame);
    transformOf(scene, arm) = {{0.0f, 3.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    const Entity crate =
        runtime_tests::addBox(scene, "crate", {0.0f, 2.0f, 0.0f}, glm::vec3(0.5f), BodyMotion::Dynamic);
    ASSERT_TRUE(scene.setParent(crate, arm));
    const Entity lamp = scene.createEntity("lamp", Uuid(), crate);
    transformOf(scene, lamp).position = {0.0f, 1.0f, 0.0f};
    const Entity bulb = scene.createEntity("bulb", Uuid(), lamp);
    transformOf(scene, bulb) = {{0.2f, 0.3f, 0.0f}, {0.0f, 0.0f, 45.0f}, {0.5f, 0.5f, 0.5f}};
    // A second body carried by the first: both are written back every step.
    const Entity pebble =
        runtime_tests::addBox(scene, "pebble", {3.0f, 6.0f, 0.0f}, glm::vec3(0.2f), BodyMotion::Dynamic);
    ASSERT_TRUE(scene.setParent(pebble, bulb));
    std::vector<Entity> bystanders;
    for (int i = 0; i < 4; ++i) {
        bystanders.push_back(scene.createEntity("bystander", Uuid(), i % 2 == 0 ? frame : nullEntity));
        transformOf(scene, bystanders.back()).position = {float(i), 0.0f, 1.0f};
    }

    Simulation simulation(scene, kSixtieth);
    for (int step = 1; step <= 12; ++step) {
        SCOPED_TRACE(step);
        if (step == 5) {
            ASSERT_TRUE(scene.setParent(bystanders[0], pebble)); // onto a moving body
            ASSERT_TRUE(scene.setParent(lamp, frame));           // off one, with a body below
        }
        const glm::vec3 before = transformOf(scene, crate).position;
        simulation.step();
        // Nothing after the passes touched a transform, so the step's audio update
        // placed its sources from these cached matrices.
        EXPECT_TRUE(scene.worldTransformsCurrent());
        ASSERT_NE(transformOf(scene, crate).position, before) << "the crate is still falling";
        expectCachedWorldsMatchParentChains(scene);
    }
}

// Several steps in one advance: every step's rotators, oscillators and physics show
// in the cached matrices after it, also where only physics moves (so the step's own
// systems leave the scene current between steps), and a transform written between
// advances through a reference kept from before, which the scene's change count
// cannot see, is caught by the next advance.
TEST(SimulationStepOrder, CachedWorldsAfterAnAdvanceMatchTheirParentChains)
{
    for (const bool turning : {false, true}) {
        SCOPED_TRACE(turning ? "a rotator and an oscillator" : "only physics moves");
        SimulationProject project;
        Scene& scene = project.scene;
        runtime_tests::addFloor(scene);
        const Entity turntable = scene.createEntity("turntable");
        const Entity swing = scene.createEntity("swing", Uuid(), turntable);
        transformOf(scene, swing).position = {1.0f, 0.0f, 0.0f};
        const Entity seat = scene.createEntity("seat", Uuid(), swing);
        transformOf(scene, seat).position = {0.0f, 0.5f, 0.0f};
        if (turning) {
            scene.registry().emplace<RotatorComponent>(turntable).speed = 90.0f;
            scene.registry().emplace<OscillatorComponent>(swing).period = 0.5f;
        }
        const Entity crate =
            runtime_tests::addBox(scene, "crate", {0.0f, 8.0f, 0.0f}, glm::vec3(0.5f), BodyMotion::Dynamic);
        const Entity sign = scene.createEntity("sign");
        TransformComponent& kept = transformOf(scene, sign);

        // Read without a mutable access, which the scene would count as a change.
        const auto cratePosition = [&] {
            return std::as_const(scene.registry()).get<TransformComponent>(crate).position;
        };

        Simulation simulation(scene, kSixtieth);
        for (int advance = 1; advance <= 4; ++advance) {
            SCOPED_TRACE(advance);
            kept.position.x = float(advance);
            const glm::vec3 before = cratePosition();
            ASSERT_EQ(simulation.advance(8.0 * kSixtieth), 8);
            ASSERT_NE(cratePosition(), before) << "the crate is still falling";
            expectCachedWorldsMatchParentChains(scene);
        }
    }
}

// Contact handlers run after the physics pass of a step, and the player draws the
// frame after an advance from the cached matrices: what a handler moved in the last
// step (and what hangs below it) must show there, not where it was. A touch is
// reported when it starts, so the box starts touching and the advance is one step.
TEST(SimulationStepOrder, WhatAContactHandlerMovesShowsInTheCachedWorldsAfterTheStep)
{
    for (const bool advancing : {true, false}) {
        SCOPED_TRACE(advancing ? "advance" : "step");
        SimulationProject project;
        Scene& scene = project.scene;
        runtime_tests::addFloor(scene);
        // Resting a hair inside the floor: touching from the first step on.
        const Entity box =
            runtime_tests::addBox(scene, "box", {0.0f, 0.49f, 0.0f}, glm::vec3(1.0f), BodyMotion::Dynamic);
        scene.registry().emplace<ScriptComponent>(box, ScriptComponent{"Mover", ""});
        const Entity sign = scene.createEntity("sign");
        transformOf(scene, scene.createEntity("lamp", Uuid(), sign)).position = {0.0f, 1.0f, 0.0f};
        int contacts = 0;
        TestBehaviours behaviours({{.name = "Mover", .collision = [&](Instance& self, std::uint64_t) {
                                        ++contacts;
                                        const float to[3] = {3.0f, 2.0f, 0.0f};
                                        self.api->setTransform(self.api->user, handleOf(sign), 0, to);
                                        return 0;
                                    }}});
        Simulation simulation(scene, kSixtieth);
        simulation.setScripts(behaviours.module, &project.input);
        if (advancing) {
            ASSERT_EQ(simulation.advance(kSixtieth), 1);
        } else {
            simulation.step();
        }
        ASSERT_EQ(contacts, 1);
        expectCachedWorldsMatchParentChains(scene);
    }
}

// Contact handlers run after the physics pass of a step: a speaker
// they move must be heard where it went, in the same step.
TEST(SimulationStepOrder, ASpeakerMovedByAContactHandlerIsHeardWhereItWent)
{
    const auto levelAfterOneStep = [](bool moveOnContact) {
        SimulationProject project;
        Scene& scene = project.scene;
        audio_tests::writeTone(project.folder / "tone.wav", {});
        Entity speaker{};
        AudioSourceComponent& source = audio_tests::addSource(scene, speaker, "tone.wav", {0.0f, 0.0f, -2.0f});
        source.spatial = true;
        source.playOnStart = true;
        source.minDistance = 2.0f;
        runtime_tests::addFloor(scene);
        // Resting a hair inside the floor: touching from the first step on.
        const Entity box =
            runtime_tests::addBox(scene, "box", {0.0f, 0.49f, 0.0f}, glm::vec3(1.0f), BodyMotion::Dynamic);
        scene.registry().emplace<ScriptComponent>(box, ScriptComponent{"Mover", ""});
        TestBehaviours behaviours({{.name = "Mover", .collision = [&](Instance& self, std::uint64_t) {
                                        const float away[3] = {0.0f, 0.0f, -8.0f};
                                        if (moveOnContact) {
                                            self.api->setTransform(self.api->user, handleOf(speaker), 0, away);
                                        }
                                        return 0;
                                    }}});
        Simulation simulation(scene, kSixtieth);
        simulation.setScripts(behaviours.module, &project.input);
        auto world = AudioWorld::create(scene, {project.folder.path(), false});
        EXPECT_TRUE(world.has_value());
        simulation.setAudio(std::move(*world));
        simulation.audio()->setListenerFromView(glm::mat4(1.0f));
        simulation.step();
        return simulation.audio()->mix(4800);
    };
    const float near = levelAfterOneStep(false);
    ASSERT_GT(near, 0.05f);
    EXPECT_NEAR(levelAfterOneStep(true) / near, 0.25f, 0.025f);
}

TEST(SimulationStepOrder, ATimelineSoundTrackStartsItsSourceOnTheAudioWorld)
{
    SimulationProject project;
    audio_tests::writeTone(project.folder / "tone.wav", {});
    // 0.03 s lies within the second step, after the first made the voice.
    writeOneKeyTimeline(project.folder / "sting.otimeline", TrackKind::Sound, 0.03f);
    Entity speaker{};
    audio_tests::addSource(project.scene, speaker, "tone.wav");
    playTimeline(project.scene, speaker, "sting.otimeline");

    Simulation simulation(project.scene, kSixtieth);
    simulation.setProjectRoot(project.folder.path());
    auto world = AudioWorld::create(project.scene, {project.folder.path(), false});
    ASSERT_TRUE(world.has_value()) << world.error().message;
    simulation.setAudio(std::move(*world));
    simulation.step();
    EXPECT_FALSE(simulation.audio()->isPlaying(speaker));
    simulation.step();
    EXPECT_TRUE(simulation.audio()->isPlaying(speaker));
}

} // namespace
} // namespace orvane::test
