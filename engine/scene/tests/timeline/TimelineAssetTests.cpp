/*
 * Checks how a timeline stores its tracks and keys and what a track yields at a given time. The
 * tests insert keys through TimelineAsset::setKey, which keeps them in time order, and then query
 * the track with evaluateTransform, evaluateVisible or keysBetween. The answers follow from that
 * order: a blend of the keys around a time, the last key at or before it, or the keys inside an
 * interval. Comparisons are exact where a stored value must come back untouched, and use a
 * tolerance where curve or quaternion arithmetic lies in between.
 */
#include <orvane/scene/TimelineAsset.h>
#include <orvane/scene/TimelineEvaluation.h>

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtx/euler_angles.hpp>
#include <glm/trigonometric.hpp>

#include "VectorNear.h"

namespace orvane::timeline_tests {
namespace {

using Key = TimelineAsset::Key;
using Track = TimelineAsset::Track;
using TrackKind = TimelineAsset::TrackKind;

Key poseKey(float time, glm::vec3 position, glm::vec3 rotation = glm::vec3(0.0f))
{
    Key key;
    key.time = time;
    key.position = position;
    key.rotation = rotation;
    return key;
}

std::vector<float> timesOf(const Track& track)
{
    std::vector<float> times;
    for (const Key& key : track.keys) {
        times.push_back(key.time);
    }
    return times;
}

// The rotation matrix that Euler degrees (pitch, yaw, roll) describe.
glm::mat3 rotationOf(glm::vec3 degrees)
{
    // The arguments are reordered because glm takes yaw first for this order. In the resulting
    // matrix roll acts first, then pitch, then yaw.
    const glm::vec3 r = glm::radians(degrees);
    return glm::mat3(glm::eulerAngleYXZ(r.y, r.x, r.z));
}

using test::expectNear;

TEST(TimelineTracks, TrackFindsByKindAndTargetOrAppends)
{
    TimelineAsset timeline;
    Track& door = timeline.track(TrackKind::Transform, "Door");
    // The reference is used only before the next track is appended, since growing the list may
    // move its elements. Later checks go through timeline.tracks.
    door.smooth = false;
    EXPECT_EQ(&timeline.track(TrackKind::Transform, "Door"), &timeline.tracks[0]);
    EXPECT_FALSE(timeline.tracks[0].smooth);
    const Track& shown = timeline.track(TrackKind::Visible, "Door");
    EXPECT_EQ(&shown, &timeline.tracks[1]);
    EXPECT_EQ(shown.kind, TrackKind::Visible);
    EXPECT_TRUE(shown.smooth);
    EXPECT_TRUE(shown.keys.empty());
    EXPECT_EQ(timeline.track(TrackKind::Transform, "door").target, "door"); // case-sensitive
    EXPECT_EQ(timeline.tracks.size(), 3u);
    EXPECT_STREQ(toString(TrackKind::Event), "event");
    // 9 matches no track kind, and toString must still return a usable string for it.
    EXPECT_STREQ(toString(static_cast<TrackKind>(9)), "unknown");
}

TEST(TimelineTracks, SetKeyKeepsOrderAndReplacesKeysJustAfterTheNewTime)
{
    struct Case {
        const char* name;
        std::vector<float> inserted;
        std::vector<float> expected;
    };
    // The tolerance works in one direction only. Inserting 1.0 replaces an existing 1.00005, which
    // lies just after it, but inserting 1.00005 leaves an existing 1.0 alone. The order of
    // insertion therefore decides whether one key or two remain.
    const Case cases[] = {
        {"sorted on insert", {2.0f, 0.5f, 1.0f, -1.0f}, {-1.0f, 0.5f, 1.0f, 2.0f}},
        {"later key just before replaces", {1.00005f, 1.0f}, {1.0f}},
        {"later key just after stays beside", {1.0f, 1.00005f}, {1.0f, 1.00005f}},
        {"equal time replaces", {3.0f, 3.0f}, {3.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track track;
        for (const float time : c.inserted) {
            Key key;
            key.time = time;
            key.text = "latest";
            TimelineAsset::setKey(track, key);
        }
        EXPECT_EQ(timesOf(track), c.expected);
    }
    // A replacement takes over the new key's values as well, not just its time.
    Track track;
    TimelineAsset::setKey(track, poseKey(1.0f, {1, 1, 1}));
    TimelineAsset::setKey(track, poseKey(1.0f, {2, 2, 2}));
    ASSERT_EQ(track.keys.size(), 1u);
    EXPECT_EQ(track.keys[0].position, glm::vec3(2.0f));
}

TEST(TimelinePose, EndsHoldAndLinearTracksInterpolate)
{
    Track track;
    // A track without keys has no pose at all, so callers must test the result before reading it.
    EXPECT_FALSE(evaluateTransform(track, 0.0f));

    track.smooth = false;
    TimelineAsset::setKey(track, poseKey(0.0f, {0, 0, 0}, {0, 0, 0}));
    // With a single key, times before, at and after it all give that key's pose.
    for (const float time : {-5.0f, 0.0f, 3.0f}) {
        EXPECT_EQ(evaluateTransform(track, time)->position, glm::vec3(0.0f));
    }
    TimelineAsset::setKey(track, poseKey(1.0f, {2, 4, -6}, {0, 90, 0}));
    const TimelinePose middle = *evaluateTransform(track, 0.5f);
    expectNear(middle.position, {1, 2, -3});
    expectNear(middle.rotation, {0, 45, 0});
    expectNear(evaluateTransform(track, 0.25f)->rotation, {0, 22.5f, 0});
    // Ends come back unchanged, not through a quaternion.
    EXPECT_EQ(evaluateTransform(track, 7.0f)->rotation, glm::vec3(0, 90, 0));
    // A time that is not a number falls back to the first key; the last key would give (2, 4, -6).
    EXPECT_EQ(evaluateTransform(track, std::numeric_limits<float>::quiet_NaN())->position, glm::vec3(0.0f));
}

TEST(TimelinePose, SmoothTracksFollowTheCurveAndEaseTheRotation)
{
    Track track; // smooth by default
    TimelineAsset::setKey(track, poseKey(0.0f, {0, 0, 0}, {0, 0, 0}));
    TimelineAsset::setKey(track, poseKey(1.0f, {1, 0, 0}, {0, 90, 0}));
    TimelineAsset::setKey(track, poseKey(2.0f, {2, 0, 0}, {0, 90, 0}));

    float previous = 0.0f;
    // Sampling from 0.1 to 1.9 crosses the middle key, so x must keep rising through the join,
    // without overshoot or a step back.
    for (int i = 1; i < 20; ++i) {
        const glm::vec3 at = evaluateTransform(track, static_cast<float>(i) * 0.1f)->position;
        EXPECT_EQ(at.y, 0.0f);
        EXPECT_EQ(at.z, 0.0f);
        EXPECT_GT(at.x, previous);
        previous = at.x;
    }
    // The end segments duplicate their end key as the outer neighbour.
    EXPECT_NEAR(evaluateTransform(track, 0.5f)->position.x, 0.5f * (0.5f + 2 * 0.25f - 0.125f), 1e-6f);
    // Here the neighbours are 0, 1, 2, 2, which gives 0.5 * (2 + 2t + t² - t³) = 1.5625 at t =
    // 0.5.
    EXPECT_NEAR(evaluateTransform(track, 1.5f)->position.x, 0.5f * (2.0f + 1.0f + 0.25f - 0.125f), 1e-6f);
    // Smoothstep: a quarter of the way in time is 0.15625 of the turn.
    expectNear(evaluateTransform(track, 0.25f)->rotation, {0, 90 * 0.15625f, 0});
}

TEST(TimelinePose, InteriorKeysComeBackThroughTheQuaternion)
{
    Track track;
    track.smooth = false;
    // The keys at 0 and 3 exist to make the two between them interior, because end keys are
    // returned unchanged.
    TimelineAsset::setKey(track, poseKey(0.0f, {0, 0, 0}));
    TimelineAsset::setKey(track, poseKey(1.0f, {5, 6, 7}, {0, 270, 0}));
    TimelineAsset::setKey(track, poseKey(2.0f, {0, 0, 0}, {120, 30, 10}));
    TimelineAsset::setKey(track, poseKey(3.0f, {0, 0, 0}));

    const TimelinePose atKey = *evaluateTransform(track, 1.0f);
    EXPECT_EQ(atKey.position, glm::vec3(5, 6, 7));
    // The quaternion keeps the orientation but not the way it was written, so a yaw of 270 comes
    // back as -90.
    expectNear(atKey.rotation, {0, -90, 0});

    // A pitch of 120 comes back within 90 degrees, with yaw and roll changed to match: (60, -150,
    // -170) describes the same rotation as (120, 30, 10). The angles cannot be compared one by
    // one, so the matrices are.
    const TimelinePose folded = *evaluateTransform(track, 2.0f);
    EXPECT_LE(std::abs(folded.rotation.x), 90.0f);
    const glm::mat3 expected = rotationOf({120, 30, 10});
    const glm::mat3 actual = rotationOf(folded.rotation);
    for (int c = 0; c < 3; ++c) {
        expectNear(actual[c], expected[c]);
    }
}

TEST(TimelineVisibility, LastKeyAtOrBeforeTheTimeDecides)
{
    Track track;
    track.kind = TrackKind::Visible;
    EXPECT_FALSE(evaluateVisible(track, 1.0f));
    Key hide;
    hide.time = 1.0f;
    hide.visible = false;
    Key show;
    // The key's visible member is left at its default, which is true.
    show.time = 2.0f;
    TimelineAsset::setKey(track, hide);
    TimelineAsset::setKey(track, show);

    // No key lies at or before 0.99, so the later hide key must not act early.
    EXPECT_FALSE(evaluateVisible(track, 0.99f));
    EXPECT_EQ(evaluateVisible(track, 1.0f), false);
    EXPECT_EQ(evaluateVisible(track, 1.5f), false);
    EXPECT_EQ(evaluateVisible(track, 2.0f), true);
    EXPECT_EQ(evaluateVisible(track, 100.0f), true);
}

TEST(TimelineKeys, KeysBetweenTakeTheHalfOpenInterval)
{
    Track track;
    track.kind = TrackKind::Event;
    for (const float time : {0.0f, 1.0f, 2.0f}) {
        Key key;
        key.time = time;
        TimelineAsset::setKey(track, key);
    }
    struct Case {
        float from;
        float to;
        std::vector<float> expected;
    };
    // The start is excluded and the end included, so adjoining steps such as 0 to 1 and 1 to 2
    // report the key at 1 once, in the first step. A key at 0 needs a start below 0. Empty and
    // reversed intervals report nothing.
    const Case cases[] = {
        {1.0f, 1.0f, {}}, {-1.0f, 0.0f, {0.0f}}, {0.0f, 1.0f, {1.0f}}, {-1.0f, 5.0f, {0.0f, 1.0f, 2.0f}},
        {2.0f, 0.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " .. " << c.to);
        std::vector<float> times;
        for (const Key* key : keysBetween(track, c.from, c.to)) {
            times.push_back(key->time);
        }
        EXPECT_EQ(times, c.expected);
    }
}

} // namespace
} // namespace orvane::timeline_tests
