// Keyframe interpolation of imported animations: key search at the edges and on
// duplicate keys, each interpolation mode, rotations along the short arc and
// always of unit length, and which pose parts a channel may touch.

#include <orvane/assets/AnimationSampling.h>
#include <orvane/assets/ImportedModel.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using Path = AnimationChannel::Path;
using Interpolation = AnimationChannel::Interpolation;

// Builds a channel without checking it, so tests can also make inconsistent ones. Cubic splines
// need three values per key, in the order in-tangent, value, out-tangent; the other modes need
// one.
AnimationChannel channel(Path path, Interpolation interpolation, std::vector<float> times,
                         std::vector<glm::vec4> values, std::int32_t node = 0)
{
    AnimationChannel result;
    result.node = node;
    result.path = path;
    result.interpolation = interpolation;
    result.times = std::move(times);
    result.values = std::move(values);
    return result;
}

// Samples into a single pose, so the channel must target node 0, the default of channel().
glm::vec3 sampleTranslation(const AnimationChannel& ch, float time)
{
    std::vector<NodePose> poses(1);
    sampleAnimation(ImportedAnimation{"", 0.0f, {ch}}, time, poses);
    return poses[0].translation;
}

// The rotation counterpart of sampleTranslation, with the same need for node 0.
glm::quat sampleRotation(const AnimationChannel& ch, float time)
{
    std::vector<NodePose> poses(1);
    sampleAnimation(ImportedAnimation{"", 0.0f, {ch}}, time, poses);
    return poses[0].rotation;
}

// Gives the quaternion in key order, x, y, z, w. The axis must have unit length; 90 degrees about
// Y gives (0, 0.7071, 0, 0.7071).
glm::vec4 quatAbout(glm::vec3 axis, float degrees)
{
    const float half = glm::radians(degrees) * 0.5f;
    return glm::vec4(axis * std::sin(half), std::cos(half));
}

// Compares components with their sign, so -q does not pass for q although both are the same
// orientation.
void expectQuat(const glm::quat& actual, const glm::vec4& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

TEST(AnimationSampling, FindsKeysAtEdgesAndOnDuplicateTimes)
{
    const glm::vec4 a(1, 2, 3, 0), b(5, 6, 7, 0), c(10, 20, 30, 0), d(20, 40, 60, 0);
    // Every ordered comparison with NaN is false, so its result depends on how the key search is
    // phrased; a case below pins it to the last key.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        AnimationChannel channel;
        float time;
        glm::vec3 expected;
    };
    // With times {0, 1, 1, 2} the two keys at 1 make a jump: 0.5 blends a and b to (3, 4, 5), 1.5
    // blends c and d to (15, 30, 45), and 1 itself already belongs to c. Step channels hold a
    // until the time of b is reached, so 1.9 still gives a.
    const Case cases[] = {
        {"single key before", channel(Path::Translation, Interpolation::Linear, {1}, {a}), -5, a},
        {"single key on", channel(Path::Translation, Interpolation::Linear, {1}, {a}), 1, a},
        {"single key after", channel(Path::Translation, Interpolation::Linear, {1}, {a}), 9, a},
        {"single cubic key", channel(Path::Translation, Interpolation::CubicSpline, {1}, {d, a, d}), 3, a},
        {"before the range", channel(Path::Translation, Interpolation::Linear, {0, 2}, {a, b}), -1, a},
        {"after the range", channel(Path::Translation, Interpolation::Linear, {0, 2}, {a, b}), 3, b},
        {"midpoint", channel(Path::Translation, Interpolation::Linear, {0, 2}, {a, b}), 1, (a + b) * 0.5f},
        {"quarter", channel(Path::Translation, Interpolation::Linear, {0, 2}, {a, b}), 0.5f, a * 0.75f + b * 0.25f},
        {"NaN is after the last key", channel(Path::Translation, Interpolation::Linear, {0, 2}, {a, b}), nan, b},
        {"infinity", channel(Path::Translation, Interpolation::Linear, {0, 2}, {a, b}), inf, b},
        {"minus infinity", channel(Path::Translation, Interpolation::Linear, {0, 2}, {a, b}), -inf, a},
        {"duplicate time takes the later key",
         channel(Path::Translation, Interpolation::Linear, {0, 1, 1, 2}, {a, b, c, d}), 1, c},
        {"after a duplicate time", channel(Path::Translation, Interpolation::Linear, {0, 1, 1, 2}, {a, b, c, d}), 1.5f,
         (c + d) * 0.5f},
        {"before a duplicate time", channel(Path::Translation, Interpolation::Linear, {0, 1, 1, 2}, {a, b, c, d}), 0.5f,
         (a + b) * 0.5f},
        {"step just before a key", channel(Path::Translation, Interpolation::Step, {1, 2}, {a, b}), 1.9f, a},
        {"step on a key", channel(Path::Translation, Interpolation::Step, {1, 2}, {a, b}), 2, b},
        {"step before the range", channel(Path::Translation, Interpolation::Step, {1, 2}, {a, b}), 0, a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec3 actual = sampleTranslation(c.channel, c.time);
        EXPECT_NEAR(actual.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(actual.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(actual.z, c.expected.z, 1e-5f);
    }
}

// Checks one spline with zero tangents, where only the key values count, and one with zero values,
// where only the tangents do.
TEST(AnimationSampling, CubicSplineUsesHermiteWeightsAndScaledTangents)
{
    const glm::vec4 zero(0.0f);
    const glm::vec4 ignored(100.0f); // in-tangent of the first key and out-tangent of the last play no part
    // Zero tangents: passes through the keys with zero slope, p0 exactly at u = 0.
    const AnimationChannel flat =
        channel(Path::Translation, Interpolation::CubicSpline, {1, 3},
                {ignored, glm::vec4(2, 0, 0, 0), zero, zero, glm::vec4(10, 0, 0, 0), ignored});
    // Compared exactly: on a key the value must come through without rounding.
    EXPECT_EQ(sampleTranslation(flat, 1.0f).x, 2.0f);
    // Halfway, the weight of the second key is 0.5: 2 + 8 * 0.5 = 6.
    EXPECT_NEAR(sampleTranslation(flat, 2.0f).x, 6.0f, 1e-5f);
    // u = (1.5 - 1) / 2 = 0.25, and 3u² - 2u³ = 0.1875 - 0.03125 = 0.15625, which gives 3.25.
    EXPECT_NEAR(sampleTranslation(flat, 1.5f).x, 2.0f + 8.0f * 0.15625f, 1e-5f); // h01(0.25) = 0.15625
    // Just after the key the curve has moved by only about 6e-6. Using the ignored tangent of 100
    // here would move it by about 0.1.
    EXPECT_NEAR(sampleTranslation(flat, 1.001f).x, 2.0f, 1e-4f);
    EXPECT_EQ(sampleTranslation(flat, 3.0f).x, 10.0f);
    EXPECT_EQ(sampleTranslation(flat, 7.0f).x, 10.0f);

    // Tangents are per second: over a 2 s interval they count twice. Out-tangent of
    // key 0 is 1, in-tangent of key 1 is -3; at u = 0.5: h10 = 0.125, h11 = -0.125.
    const AnimationChannel sloped =
        channel(Path::Translation, Interpolation::CubicSpline, {0, 2},
                {ignored, zero, glm::vec4(1, 0, 0, 0), glm::vec4(-3, 0, 0, 0), zero, ignored});
    // The sum is 0.25 + 0.75 = 1; without scaling the tangents by the interval it would be 0.5.
    EXPECT_NEAR(sampleTranslation(sloped, 1.0f).x, 0.125f * 2.0f + -0.125f * -6.0f, 1e-5f);
}

// Covers the sign of the keys, constant angular speed, nearly equal keys and keys that are not of
// unit length.
TEST(AnimationSampling, RotationsTakeTheShortArcAndStayUnit)
{
    const glm::vec4 identity(0, 0, 0, 1);
    const glm::vec4 yaw90 = quatAbout({0, 1, 0}, 90);

    // q and -q are one orientation: blending towards -q must not turn the long way.
    expectQuat(sampleRotation(channel(Path::Rotation, Interpolation::Linear, {0, 1}, {identity, -yaw90}), 0.5f),
               quatAbout({0, 1, 0}, 45));
    // Both keys are the same orientation, so every time in between must give it too. Blending
    // without the sign flip would shrink towards zero length near the middle.
    expectQuat(sampleRotation(channel(Path::Rotation, Interpolation::Linear, {0, 1}, {yaw90, -yaw90}), 0.3f), yaw90);

    // A true slerp keeps the angular speed constant: a third of the way is 30 degrees.
    expectQuat(sampleRotation(channel(Path::Rotation, Interpolation::Linear, {0, 3}, {identity, yaw90}), 1.0f),
               quatAbout({0, 1, 0}, 30));

    // Nearly equal keys would divide by sin θ ≈ 0; they are blended and normalised.
    const glm::vec4 nudged = glm::normalize(glm::vec4(1e-4f, 0, 0, 1));
    // Makes sure the two keys are close enough, within float epsilon of a dot product of 1, for
    // this to test the small-angle case.
    ASSERT_GT(glm::dot(identity, nudged), 1.0f - 1.1920929e-7f);
    const glm::quat nearly =
        sampleRotation(channel(Path::Rotation, Interpolation::Linear, {0, 1}, {identity, nudged}), 0.5f);
    // The expected x is only about 5e-5, so the tolerance is tighter than the default to make an
    // error in it visible.
    expectQuat(nearly, glm::normalize(identity + nudged), 1e-7f);

    // Zero keys become the identity; step and spline results are normalised too.
    const glm::vec4 zero(0.0f);
    struct Case {
        const char* name;
        AnimationChannel channel;
        float time;
        glm::vec4 expected;
    };
    // Scaled keys must come back at unit length: yaw90 times 3 or times 0.5 gives yaw90. A zero
    // key has no direction to normalise and yields the identity. The spline cases have one key,
    // whose value is the middle of the three entries.
    const Case cases[] = {
        {"zero linear", channel(Path::Rotation, Interpolation::Linear, {0, 1}, {zero, zero}), 0.5f, identity},
        {"zero step", channel(Path::Rotation, Interpolation::Step, {0}, {zero}), 0.0f, identity},
        {"zero spline", channel(Path::Rotation, Interpolation::CubicSpline, {0}, {zero, zero, zero}), 0.0f, identity},
        {"step scaled", channel(Path::Rotation, Interpolation::Step, {0}, {yaw90 * 3.0f}), 0.0f, yaw90},
        {"spline scaled", channel(Path::Rotation, Interpolation::CubicSpline, {0}, {zero, yaw90 * 0.5f, zero}), 0.0f,
         yaw90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectQuat(sampleRotation(c.channel, c.time), c.expected);
    }
}

// Each of the three poses has its own role: 0 gets a rotation, 1 gets two scales, and 2 is
// targeted only by malformed channels. Whatever is not targeted must keep its rest value.
TEST(AnimationSampling, WritesOnlyTheTargetedPartsOfPosesInRange)
{
    NodePose rest;
    rest.translation = {1, 2, 3};
    // This constructor takes w first, unlike the x, y, z, w keys, so this is half a turn about X.
    // As it is not the identity, a rotation wrongly reset to the default would show.
    rest.rotation = glm::quat(0.0f, 1.0f, 0.0f, 0.0f);
    rest.scale = {4, 5, 6};
    std::vector<NodePose> poses(3, rest);

    const glm::vec4 yaw90 = quatAbout({0, 1, 0}, 90);
    ImportedAnimation animation;
    // Nodes 3 and -1 lie just outside the pose range 0 to 2 and must be skipped. The last two
    // channels have no keys at all, and one value where two cubic keys need six.
    animation.channels = {
        channel(Path::Rotation, Interpolation::Linear, {0}, {yaw90}, 0),
        channel(Path::Translation, Interpolation::Linear, {0}, {glm::vec4(7, 7, 7, 0)}, 3), // = pose count
        channel(Path::Scale, Interpolation::Linear, {0}, {glm::vec4(9, 9, 9, 0)}, -1),
        channel(Path::Scale, Interpolation::Linear, {0}, {glm::vec4(2, 2, 2, 0)}, 1),
        channel(Path::Scale, Interpolation::Linear, {0}, {glm::vec4(3, 3, 3, 0)}, 1), // the later one wins
        channel(Path::Translation, Interpolation::Linear, {}, {}, 2), // breaks the importer's invariants
        channel(Path::Translation, Interpolation::CubicSpline, {0, 1}, {glm::vec4(8, 8, 8, 0)}, 2),
    };
    // 0.5 lies after the single key at 0 of the valid channels, so their values hold, and between
    // the two keys of the malformed spline.
    sampleAnimation(animation, 0.5f, poses);

    expectQuat(poses[0].rotation, yaw90);
    EXPECT_EQ(poses[0].translation, rest.translation);
    EXPECT_EQ(poses[0].scale, rest.scale);
    // Channels apply in list order, so the second scale of 3 replaces the 2.
    EXPECT_EQ(poses[1].scale, glm::vec3(3.0f));
    EXPECT_EQ(poses[1].translation, rest.translation);
    EXPECT_EQ(poses[1].rotation, rest.rotation);
    // Neither malformed channel may leave a trace, not even a part of its value 8.
    EXPECT_EQ(poses[2].translation, rest.translation);
    EXPECT_EQ(poses[2].rotation, rest.rotation);
    EXPECT_EQ(poses[2].scale, rest.scale);
}

} // namespace
} // namespace orvane
