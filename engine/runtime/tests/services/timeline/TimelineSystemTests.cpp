/*
 * Drives TimelineSystem with timelines saved to a temporary project directory and compares its
 * clock, its fired events and the component values it writes with hand-computed ones.
 * TimelineScene holds the shared setup: a file, a scene and the system that plays it. The first
 * update() starts playback, so a test that needs other component settings changes them before that
 * call. Updates get a null AnimationSystem except in the last test, the only one whose timeline
 * has animation and sound keys.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/runtime/AnimationSystem.h>
#include <orvane/runtime/TimelineSystem.h>
#include <orvane/scene/AnimationComponents.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/TimelineAsset.h>
#include <orvane/scene/TimelineFile.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include "services/animation/AnimationTestModel.h"

namespace orvane::runtime_tests {
namespace {

using TrackKind = TimelineAsset::TrackKind;

// Leaves every field but time and text at its default. The visible track below relies on this: its
// key at 0 sets nothing else, and the door counts as visible there.
TimelineAsset::Key key(float time, std::string text = {})
{
    TimelineAsset::Key k;
    k.time = time;
    k.text = std::move(text);
    return k;
}

// The member order matters: system is initialised from scene and project, so both must be declared
// before it. The constructor body runs after that, so the system already exists when the file is
// saved and the entities are created; it has to find them later, during update() or play().
struct TimelineScene {
    // A 2 s timeline: events "start" at 0, "middle" at 1 and "end" at 2; the player
    // moves along x from 0 to 2 (linear); "Door" is hidden from 1 s on.
    TimelineScene(bool loop, float speed)
    {
        TimelineAsset asset;
        asset.duration = 2.0f;
        auto& events = asset.track(TrackKind::Event, "");
        for (const auto& [time, name] : {std::pair{0.0f, "start"}, {1.0f, "middle"}, {2.0f, "end"}}) {
            TimelineAsset::setKey(events, key(time, name));
        }
        auto& move = asset.track(TrackKind::Transform, "");
        // Straight interpolation between x = 0 at 0 s and x = 2 at 2 s makes x equal to the time,
        // so tests can read the clock back from the transform.
        move.smooth = false;
        for (const float time : {0.0f, 2.0f}) {
            auto k = key(time);
            k.position = {time, 0.0f, 0.0f};
            TimelineAsset::setKey(move, k);
        }
        auto& visible = asset.track(TrackKind::Visible, "Door");
        TimelineAsset::setKey(visible, key(0.0f));
        auto hidden = key(1.0f);
        hidden.visible = false;
        TimelineAsset::setKey(visible, hidden);
        // A fatal ASSERT returns from its function and cannot be used in a constructor, so a
        // failed save is only recorded here and the test goes on.
        EXPECT_TRUE(saveTimeline(asset, project / "intro.otimeline"));

        player = scene.createEntity("Player");
        TimelineComponent component;
        component.timeline = "intro.otimeline";
        component.loop = loop;
        component.speed = speed;
        scene.registry().emplace<TimelineComponent>(player, component);
        door = scene.createEntity("Door");
        scene.registry().emplace<MeshRendererComponent>(door);
    }

    float x() { return scene.registry().get<TransformComponent>(player).position.x; }
    bool doorVisible() { return scene.registry().get<MeshRendererComponent>(door).visible; }

    test::TempDir project;
    Scene scene{"Timeline"};
    Entity player{};
    Entity door{};
    TimelineSystem system{scene, project.path()};
};

TEST(TimelineSystem, NonLoopingTimelineStopsExactlyAtItsDuration)
{
    TimelineScene s(false, 1.0f);
    ASSERT_TRUE(TimelineSystem::sceneHasTimelines(s.scene));
    // Playback begins inside this call, so it has to come before the loop, whose condition is
    // isPlaying(). It counts as step one.
    s.system.update(1.0f / 60.0f, nullptr);
    EXPECT_TRUE(s.system.eventFired("start"));
    int steps = 1;
    // The cap ends the loop if the timeline never stops; the upper bound on steps then fails.
    while (s.system.isPlaying(s.player) && steps < 1000) {
        s.system.update(1.0f / 60.0f, nullptr);
        ++steps;
    }
    // 120 steps of 1/60 s, or one more where the float sum falls short of 2.
    EXPECT_GE(steps, 120);
    EXPECT_LE(steps, 121);
    // The comparison can be exact although the sum of 1/60 s steps is rounded, because reaching
    // the end clamps time to the duration itself.
    EXPECT_EQ(s.system.time(s.player), 2.0f);
    EXPECT_TRUE(s.system.eventFired("end"));
    EXPECT_FLOAT_EQ(s.x(), 2.0f);
    EXPECT_FALSE(s.doorVisible());
    s.system.update(1.0f / 60.0f, nullptr);
    EXPECT_FALSE(s.system.eventFired("end")); // only in the step that crossed it
    EXPECT_EQ(s.system.time(s.player), 2.0f);
}

TEST(TimelineSystem, LoopingTimelineFiresStartAndEndAtEveryWrap)
{
    TimelineScene s(true, 1.0f);
    std::vector<std::vector<std::string>> fired;
    const auto step = [&](float dt) {
        s.system.update(dt, nullptr);
        std::vector<std::string> names;
        // Names are collected in this fixed order, not in the order they fired. At the wrap "end"
        // is crossed before "start", yet the expected list reads start, end.
        for (const char* name : {"start", "middle", "end"}) {
            if (s.system.eventFired(name)) {
                names.emplace_back(name);
            }
        }
        fired.push_back(names);
    };
    // These steps are exact in binary, so 0.5 + 0.75 + 0.75 is exactly 2 and the third step lands
    // on the wrap with time 0.
    step(0.5f);  // starts: "start" at 0, then (0, 0.5]
    step(0.75f); // (0.5, 1.25]: middle
    step(0.75f); // (1.25, 2] and [0, 0]: end, start
    step(0.5f);  // (0, 0.5]
    EXPECT_EQ(fired, (std::vector<std::vector<std::string>>{{"start"}, {"middle"}, {"start", "end"}, {}}));
    EXPECT_TRUE(s.system.isPlaying(s.player));
    EXPECT_FLOAT_EQ(s.system.time(s.player), 0.5f);
}

TEST(TimelineSystem, NegativeSpeedRunsBackwardsToZeroOrWraps)
{
    TimelineScene stops(false, -1.0f);
    // 0 - 0.5 lies before the start, so without looping time is clamped to 0 and playback ends in
    // its very first step.
    stops.system.update(0.5f, nullptr);
    EXPECT_FALSE(stops.system.isPlaying(stops.player));
    EXPECT_EQ(stops.system.time(stops.player), 0.0f);

    TimelineScene wraps(true, -1.0f);
    wraps.system.update(0.5f, nullptr); // from 0 back past the start: to 1.5
    EXPECT_TRUE(wraps.system.isPlaying(wraps.player));
    EXPECT_FLOAT_EQ(wraps.system.time(wraps.player), 1.5f);
    // The wrap re-enters the timeline at 2, so the key there is crossed on the way down to 1.5.
    EXPECT_TRUE(wraps.system.eventFired("end"));
    EXPECT_FLOAT_EQ(wraps.x(), 1.5f);
    wraps.system.update(0.75f, nullptr); // [0.75, 1.5): middle, crossed backwards
    EXPECT_TRUE(wraps.system.eventFired("middle"));
    // Visibility follows the time reached, not the keys crossed: 0.75 lies before the key at 1
    // that hides the door, so the door is shown again.
    EXPECT_TRUE(wraps.doorVisible());
    EXPECT_FLOAT_EQ(wraps.system.time(wraps.player), 0.75f);
}

TEST(TimelineSystem, FiredEventsLastUntilTheNextUpdateAndPlayRestarts)
{
    TimelineScene s(false, 1.0f);
    // Time runs 0.9, 1.1, 1.3, so only the second step crosses "middle" at 1.
    s.system.update(0.9f, nullptr);
    s.system.update(0.2f, nullptr);
    // Behaviours of the next step run before its timeline update: still visible.
    EXPECT_TRUE(s.system.eventFired("middle"));
    s.system.update(0.2f, nullptr);
    EXPECT_FALSE(s.system.eventFired("middle"));

    s.system.stop(s.player);
    s.system.update(0.2f, nullptr);
    EXPECT_FLOAT_EQ(s.system.time(s.player), 1.3f);
    ASSERT_TRUE(s.system.play(s.player));
    // play() rewinds from 1.3 and does the work of time 0 itself: "start" has fired and the door,
    // hidden at 1.3, is shown before any further update().
    EXPECT_EQ(s.system.time(s.player), 0.0f);
    EXPECT_TRUE(s.system.eventFired("start"));
    EXPECT_TRUE(s.doorVisible());
}

TEST(TimelineSystem, FailedLoadLogsOnceAndPlaysAnEmptyFiveSecondTimeline)
{
    test::LogCapture log;
    TimelineScene s(false, 1.0f);
    s.scene.registry().get<TimelineComponent>(s.player).timeline = "missing.otimeline";
    s.system.update(0.1f, nullptr);
    // The failed load uses up the automatic start. The explicit play() below then runs the empty
    // timeline without logging a second error.
    EXPECT_FALSE(s.system.isPlaying(s.player));
    ASSERT_TRUE(s.system.play(s.player));
    // 49 steps reach about 4.9 s. The last step is 0.2 and not 0.1, so the end at 5 is passed
    // however the float sum was rounded.
    for (int step = 0; step < 49; ++step) {
        s.system.update(0.1f, nullptr);
    }
    EXPECT_TRUE(s.system.isPlaying(s.player));
    s.system.update(0.2f, nullptr);
    EXPECT_FALSE(s.system.isPlaying(s.player));
    EXPECT_EQ(s.system.time(s.player), 5.0f);
    EXPECT_EQ(log.count(LogLevel::Error, "Timeline"), 1u);

    // Paths that leave the project are refused with one warning, never read.
    s.scene.registry().get<TimelineComponent>(s.player).timeline = "../intro.otimeline";
    EXPECT_FALSE(s.system.play(s.player)); // the refusal, in this very call
    EXPECT_TRUE(s.system.play(s.player));  // then the empty timeline
    EXPECT_EQ(log.count(LogLevel::Warn, "Timeline"), 1u);

    s.scene.registry().get<TimelineComponent>(s.player).timeline = "";
    EXPECT_FALSE(s.system.play(s.player));
}

TEST(TimelineSystem, AnimationAndSoundKeysReachTheirTargets)
{
    test::TempDir project;
    writeAnimationTestModel(project.path());
    TimelineAsset asset;
    asset.duration = 1.0f;
    TimelineAsset::setKey(asset.track(TrackKind::Animation, "Actor"), key(0.5f, "lift"));
    auto& sound = asset.track(TrackKind::Sound, "");
    TimelineAsset::setKey(sound, key(0.1f));
    TimelineAsset::setKey(sound, key(0.2f));
    ASSERT_TRUE(saveTimeline(asset, project / "cut.otimeline"));

    Scene scene("Cut");
    const Entity director = scene.createEntity("Director");
    TimelineComponent component;
    component.timeline = "cut.otimeline";
    scene.registry().emplace<TimelineComponent>(director, component);
    const Entity actor = scene.createEntity("Actor");
    AnimatorComponent animator;
    animator.model = "rig.gltf";
    // With autoplay off, only the timeline's key can make isPlaying(actor) true.
    animator.playOnStart = false;
    scene.registry().emplace<AnimatorComponent>(actor, animator);

    AnimationSystem animation(scene, project.path());
    TimelineSystem timelines(scene, project.path());
    std::vector<Entity> sounds;
    const TimelineSystem::SoundStarter startSound = [&](Entity entity) { sounds.push_back(entity); };
    timelines.update(0.25f, &animation, startSound); // keys at 0.1 and 0.2: one sound start
    EXPECT_EQ(sounds, std::vector<Entity>{director});
    EXPECT_FALSE(animation.isPlaying(actor));
    // 0.25 + 0.25 is exactly 0.5 and a step includes its end time, so the animation key fires
    // here. No sound key lies in this step, so the count stays at one.
    timelines.update(0.25f, &animation, startSound);
    EXPECT_TRUE(animation.isPlaying(actor));
    EXPECT_EQ(scene.registry().get<AnimatorComponent>(actor).clip, "lift");
    EXPECT_EQ(sounds.size(), 1u);
}

} // namespace
} // namespace orvane::runtime_tests
