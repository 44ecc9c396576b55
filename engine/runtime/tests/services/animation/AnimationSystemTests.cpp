/*
 * Steps an AnimationSystem by hand over a scene with one animator and checks playback time,
 * sampled pose and warnings after each step. Tests change the scene's components between updates,
 * and the system reacts to those edits on its next update; play, crossfade and setParameter are
 * called on it directly. The clips are linear, "move" running x from 0 to 2 over 2 s and "lift" y
 * from 0 to 4 over 1 s, so an expected position follows from the clip time alone. Controller tests
 * also write .oanim files into the same temporary project folder.
 */
#include <string>

#include <gtest/gtest.h>

#include <orvane/runtime/AnimationSystem.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/test/Files.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include "services/animation/AnimationTestModel.h"

namespace orvane::runtime_tests {
namespace {

// A scene with one animator whose child stands for the model's bone (node 1).
struct AnimatedScene {
    // The model files go to disk before any update can ask for them. An animator without a model
    // gets the test rig, so a test passes an animator only to change other fields.
    explicit AnimatedScene(AnimatorComponent animator = {})
    {
        writeAnimationTestModel(project.path());
        actor = scene.createEntity("Actor");
        if (animator.model.empty()) {
            animator.model = "rig.gltf";
        }
        scene.registry().emplace<AnimatorComponent>(actor, animator);
        bone = scene.createEntity("bone", Uuid(), actor);
        // The 1 is the index of "bone" in the glTF node list, the node both clips animate.
        scene.registry().emplace<ModelNodeComponent>(bone, ModelNodeComponent{1});
    }

    // Gives the component held by the scene. Changing the animator passed to the constructor has
    // no effect after that, so tests edit through this reference.
    AnimatorComponent& animator() { return scene.registry().get<AnimatorComponent>(actor); }
    glm::vec3 bonePosition() { return scene.registry().get<TransformComponent>(bone).position; }

    test::TempDir project;
    Scene scene{"Animated"};
    Entity actor{};
    Entity bone{};
    // Members are initialised in declaration order, so the folder and the scene exist before the
    // system is built from them, and they are destroyed after it.
    AnimationSystem system{scene, project.path()};
};

// No clip is named, so the model's first one, "move", starts with the first update.
TEST(AnimationSystem, FirstClipPlaysByItselfOnTheNodeEntity)
{
    AnimatedScene s;
    // A second entity for the bone later in depth-first order takes the pose; the
    // root node, which no channel animates, keeps its transform.
    const Entity holder = s.scene.createEntity("holder", Uuid(), s.actor);
    const Entity later = s.scene.createEntity("later bone", Uuid(), holder);
    s.scene.registry().emplace<ModelNodeComponent>(later, ModelNodeComponent{1});
    s.scene.registry().emplace<ModelNodeComponent>(holder, ModelNodeComponent{0});
    s.scene.registry().get<TransformComponent>(holder).position = {5.0f, 5.0f, 5.0f};

    ASSERT_TRUE(AnimationSystem::sceneHasAnimators(s.scene));
    s.system.update(0.5f);
    EXPECT_TRUE(s.system.isPlaying(s.actor));
    EXPECT_FLOAT_EQ(s.system.time(s.actor), 0.5f);
    EXPECT_FLOAT_EQ(s.scene.registry().get<TransformComponent>(later).position.x, 0.5f);
    // The earlier entity for the same node is left alone and does not even receive the model's
    // rest translation of z = 7.
    EXPECT_EQ(s.bonePosition(), glm::vec3(0.0f));
    EXPECT_EQ(s.scene.registry().get<TransformComponent>(holder).position, glm::vec3(5.0f));

    // 0.5 + 2.0 = 2.5 s, which wraps around the 2 s clip to 0.5 s.
    s.system.update(2.0f); // loops
    EXPECT_FLOAT_EQ(s.system.time(s.actor), 0.5f);
}

// Ten steps of 0.3 s add up to 3 s, past the 2 s clip. The time must be clamped to the end, hence
// the exact comparison instead of a tolerant one.
TEST(AnimationSystem, NonLoopingClipStopsExactlyAtItsEnds)
{
    AnimatorComponent animator;
    animator.loop = false;
    AnimatedScene s(animator);
    for (int step = 0; step < 10; ++step) {
        s.system.update(0.3f);
    }
    EXPECT_FALSE(s.system.isPlaying(s.actor));
    EXPECT_EQ(s.system.time(s.actor), 2.0f);

    // With a negative speed, play starts from the end of the clip. The same 3 s then run past 0,
    // where the time is clamped again.
    s.animator().speed = -1.0f;
    ASSERT_TRUE(s.system.play(s.actor, ""));
    EXPECT_EQ(s.system.time(s.actor), 2.0f);
    EXPECT_FLOAT_EQ(s.scene.registry().get<TransformComponent>(s.scene.childrenOf(s.actor)[0]).position.x, 2.0f);
    for (int step = 0; step < 10; ++step) {
        s.system.update(0.3f);
    }
    EXPECT_FALSE(s.system.isPlaying(s.actor));
    EXPECT_EQ(s.system.time(s.actor), 0.0f);
}

// The fade weight is that of the incoming clip: 0 when the fade starts, 1 when it is over or when
// there is none. Both clips keep advancing during the fade.
TEST(AnimationSystem, CrossfadeBlendsHalfwayAndEnds)
{
    AnimatedScene s;
    s.system.update(1.0f); // "move" at x = 1
    ASSERT_TRUE(s.system.crossfade(s.actor, "lift", 0.4f));
    EXPECT_EQ(s.system.blendWeight(s.actor), 0.0f);
    EXPECT_FLOAT_EQ(s.bonePosition().x, 1.0f); // still the outgoing pose

    s.system.update(0.2f);
    EXPECT_FLOAT_EQ(s.system.blendWeight(s.actor), 0.5f);
    // Outgoing move at 1.2 s: (1.2, 0, 0); incoming lift at 0.2 s: (0, 0.8, 0).
    EXPECT_NEAR(s.bonePosition().x, 0.6f, 1e-5f);
    EXPECT_NEAR(s.bonePosition().y, 0.4f, 1e-5f);

    // 0.4 s of the 0.4 s fade have passed, so only lift counts: 0.4 s at 4 units per second gives
    // y = 1.6, and nothing of move's x remains.
    s.system.update(0.2f);
    EXPECT_EQ(s.system.blendWeight(s.actor), 1.0f);
    EXPECT_NEAR(s.bonePosition().y, 1.6f, 1e-5f);
    EXPECT_FLOAT_EQ(s.bonePosition().x, 0.0f);

    // Into the clip already playing, or from a stopped clip: no fade.
    ASSERT_TRUE(s.system.crossfade(s.actor, "lift", 0.4f));
    EXPECT_EQ(s.system.blendWeight(s.actor), 1.0f);
    s.system.stop(s.actor);
    ASSERT_TRUE(s.system.crossfade(s.actor, "move", 0.4f));
    EXPECT_EQ(s.system.blendWeight(s.actor), 1.0f);
}

// A failed bind is remembered, so three updates with the same unknown clip give one warning. An
// explicit play of another unknown clip adds its own, which makes two.
TEST(AnimationSystem, FailedBindsWarnOnceUntilTheTextChanges)
{
    test::LogCapture log;
    AnimatorComponent animator;
    animator.clip = "dance";
    AnimatedScene s(animator);
    for (int step = 0; step < 3; ++step) {
        s.system.update(0.1f);
    }
    EXPECT_FALSE(s.system.isPlaying(s.actor));
    EXPECT_EQ(log.texts(LogLevel::Warn), std::vector<std::string>{"'rig.gltf' has no animation named 'dance'"});
    EXPECT_FALSE(s.system.play(s.actor, "waltz"));
    EXPECT_EQ(log.count(LogLevel::Warn, "Animation"), 2u);

    // The new clip name makes the next update bind again and advance in the same step: lift at
    // 0.25 s is y = 1.
    s.animator().clip = "lift";
    s.system.update(0.25f);
    EXPECT_TRUE(s.system.isPlaying(s.actor));
    EXPECT_FLOAT_EQ(s.bonePosition().y, 1.0f);

    s.animator().model = "../outside.gltf"; // refused by the project-path rule, silently
    s.system.update(0.1f);
    EXPECT_EQ(log.count(LogLevel::Warn, "Animation"), 2u);
}

// While the ragdoll is active, an update neither advances the time nor writes the pose. The marker
// position 9 would otherwise be overwritten with x = 1.
TEST(AnimationSystem, ActiveRagdollKeepsItsPoseAndTime)
{
    AnimatedScene s;
    s.system.update(0.5f);
    s.scene.registry().emplace<RagdollComponent>(s.actor, RagdollComponent{true});
    s.scene.registry().get<TransformComponent>(s.bone).position = {9.0f, 9.0f, 9.0f};
    s.system.update(0.5f);
    EXPECT_FLOAT_EQ(s.system.time(s.actor), 0.5f);
    EXPECT_EQ(s.bonePosition(), glm::vec3(9.0f));
    s.scene.registry().get<RagdollComponent>(s.actor).active = false;
    // Playback goes on from 0.5 s to 1.0 s; the step spent as a ragdoll is not caught up.
    s.system.update(0.5f);
    EXPECT_FLOAT_EQ(s.system.time(s.actor), 1.0f);
}

// With playOnStart off, the update leaves the clip stopped until play is called.
TEST(AnimationSystem, RemovingTheAnimatorForgetsTheEntity)
{
    AnimatorComponent animator;
    animator.playOnStart = false;
    AnimatedScene s(animator);
    s.system.update(0.5f);
    EXPECT_FALSE(s.system.isPlaying(s.actor));
    ASSERT_TRUE(s.system.play(s.actor, ""));
    // The component goes away while its clip plays. The next update has to drop the playback
    // state, and play then refuses the entity.
    s.scene.registry().remove<AnimatorComponent>(s.actor);
    s.system.update(0.5f);
    EXPECT_FALSE(s.system.isPlaying(s.actor));
    EXPECT_FALSE(s.system.play(s.actor, "move"));
}

// The controller writes the current state's clip, loop and speed into the animator component, so
// these fields show which state is active.
TEST(AnimationSystem, ControllerDrivesClipsAndReloadsWhenItsTextChanges)
{
    AnimatedScene s;
    test::writeFileBytes(s.project / "walk.oanim", R"({
        "parameters": [{"name": "jump", "type": "trigger"}],
        "states": [{"name": "walk", "clip": "move", "speed": 2}, {"name": "jump", "clip": "lift", "loop": false}],
        "transitions": [{"to": "jump", "duration": 0, "conditions": [{"parameter": "jump"}]},
                        {"from": "jump", "to": "walk", "duration": 0.5, "exitTime": 1}]})");
    test::writeFileBytes(s.project / "lift.oanim", R"({"states": [{"name": "up", "clip": "lift", "speed": 0.5}]})");

    s.animator().controller = "walk.oanim";
    // Overwritten by the entry state: the controller decides the clip as long as it is loaded.
    s.animator().clip = "lift";
    s.system.update(0.25f);
    EXPECT_EQ(s.system.currentState(s.actor), "walk");
    EXPECT_EQ(s.animator().clip, "move");
    EXPECT_FLOAT_EQ(s.system.time(s.actor), 0.5f); // speed 2 from the entry state

    EXPECT_FALSE(s.system.setParameter(s.actor, 2, "fall", 1.0f));
    ASSERT_TRUE(s.system.setParameter(s.actor, 2, "jump", 1.0f));
    // The trigger switches to the jump state, whose clip starts at time 0 and does not use up any
    // of this step's 0.25 s.
    s.system.update(0.25f);
    EXPECT_EQ(s.system.currentState(s.actor), "jump");
    EXPECT_EQ(s.animator().clip, "lift");
    EXPECT_FALSE(s.animator().loop);
    EXPECT_EQ(s.animator().speed, 1.0f);
    EXPECT_EQ(s.system.time(s.actor), 0.0f);

    // The non-looping jump ends; its exit-time transition fires in that very step,
    // without a fade since the finished clip no longer plays.
    s.system.update(1.0f);
    EXPECT_EQ(s.system.currentState(s.actor), "walk");
    EXPECT_EQ(s.animator().clip, "move");
    EXPECT_TRUE(s.system.isPlaying(s.actor));
    EXPECT_EQ(s.system.blendWeight(s.actor), 1.0f);

    // A different controller path is noticed on the next update. A step of zero seconds is enough
    // to load it and enter its first state.
    s.animator().controller = "lift.oanim";
    s.system.update(0.0f);
    EXPECT_EQ(s.system.currentState(s.actor), "up");
    EXPECT_EQ(s.animator().clip, "lift");
    EXPECT_EQ(s.animator().speed, 0.5f);
}

// A controller that fails to parse is reported once over both updates and leaves no current state.
// The animator then plays as if it had none: move reaches x = 1 after 1 s.
TEST(AnimationSystem, BrokenControllerWarnsOnceAndPlaysTheAnimatorsClip)
{
    test::LogCapture log;
    AnimatedScene s;
    test::writeFileBytes(s.project / "broken.oanim", R"({"states": []})");
    s.animator().controller = "broken.oanim";
    s.system.update(0.5f);
    s.system.update(0.5f);
    EXPECT_EQ(log.texts(LogLevel::Warn),
              std::vector<std::string>{"broken.oanim: an animator controller needs at least one state"});
    EXPECT_EQ(s.system.currentState(s.actor), "");
    EXPECT_FLOAT_EQ(s.bonePosition().x, 1.0f);
}

} // namespace
} // namespace orvane::runtime_tests
