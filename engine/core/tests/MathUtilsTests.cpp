/*
 * Checks rounding up to a multiple, the degree and radian factors, and isFinite for scalars,
 * vectors, quaternions and matrices.
 */
#include <orvane/core/MathUtils.h>

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace orvane {
namespace {

TEST(MathUtils, AlignUpRoundsToTheNextMultiple)
{
    struct Case {
        std::uint64_t value;
        std::uint64_t alignment;
        std::uint64_t expected;
    };
    // A value already on a multiple stays, as 256 does, while 257 moves on to 512. The row 10 to 3
    // gives 12 and rules out a bit mask, which works for powers of two alone.
    const Case cases[] = {
        {0, 256, 0}, {1, 256, 256}, {256, 256, 256}, {257, 256, 512}, {10, 3, 12}, {7, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.alignment);
        EXPECT_EQ(alignUp(c.value, c.alignment), c.expected);
    }
}

TEST(MathUtils, DegreeFactorsRoundTrip)
{
    EXPECT_FLOAT_EQ(180.0f * kRadiansPerDegree, kPi);
    EXPECT_FLOAT_EQ(kPi * kDegreesPerRadian, 180.0f);
}

// A bad value in any component, the last column of a matrix included, makes the
// whole value not finite.
TEST(MathUtils, IsFiniteLooksAtEveryComponent)
{
    // NaN fails ordinary comparisons, and a limit checked on one side would miss the infinity of
    // the other sign, so all three are tried.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    EXPECT_TRUE(isFinite(1.0f));
    EXPECT_TRUE(isFinite(glm::vec3(1.0f, -2.0f, 3.0f)));
    EXPECT_TRUE(isFinite(glm::quat(1.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(isFinite(glm::mat4(1.0f)));
    for (const float value : bad) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(isFinite(value));
        // Widening to double keeps NaN and infinity, so the same values serve here.
        EXPECT_FALSE(isFinite(static_cast<double>(value)));
        for (int i = 0; i < 3; ++i) {
            // Built anew on each pass, so exactly one component is bad and a skipped index shows
            // up.
            glm::vec3 v(0.0f);
            v[i] = value;
            EXPECT_FALSE(isFinite(v)) << "vector component " << i;
        }
        for (int i = 0; i < 4; ++i) {
            glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
            // Indexing goes through all four stored components, so the test does not depend on
            // whether w comes first.
            q[i] = value;
            EXPECT_FALSE(isFinite(q)) << "quaternion component " << i;
        }
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                glm::mat4 m(1.0f);
                m[column][row] = value;
                EXPECT_FALSE(isFinite(m)) << "matrix element " << column << ", " << row;
            }
        }
    }
}

} // namespace
} // namespace orvane
