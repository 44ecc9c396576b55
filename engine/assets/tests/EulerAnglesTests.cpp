// The engine's Euler convention: the matrix is Ry·Rx·Rz written out by hand, the
// extraction inverts it within its ranges, and bad quaternions read as no rotation.

#include <orvane/assets/EulerAngles.h>

#include <cmath>
#include <limits>
#include <numbers>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Columns of Ry(y)·Rx(x)·Rz(z) from the cosines and sines of the three angles.
glm::mat3 handWritten(const glm::vec3& degrees)
{
    constexpr double radiansPerDegree = std::numbers::pi / 180.0;
    const double x = degrees.x * radiansPerDegree;
    const double y = degrees.y * radiansPerDegree;
    const double z = degrees.z * radiansPerDegree;
    const double cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z),
                 sz = std::sin(z);
    return glm::mat3(glm::vec3(cz * cy + sz * sx * sy, sz * cx, sz * sx * cy - cz * sy),
                     glm::vec3(cz * sx * sy - sz * cy, cz * cx, cz * sx * cy + sz * sy),
                     glm::vec3(cx * sy, -sx, cx * cy));
}

void expectAngles(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 2e-3f);
    EXPECT_NEAR(actual.y, expected.y, 2e-3f);
    EXPECT_NEAR(actual.z, expected.z, 2e-3f);
}

TEST(EulerAngles, ComposeYawPitchRollAndExtractThemBack)
{
    const glm::vec3 angles[] = {
        {0, 0, 0}, {30, 0, 0}, {0, 30, 0}, {0, 0, 30}, {20, -135, 60}, {-89, 179, -179}, {45, 90, -45}, {-10, -170, 5},
    };
    for (const glm::vec3& degrees : angles) {
        SCOPED_TRACE(testing::Message() << degrees.x << ", " << degrees.y << ", " << degrees.z);
        const glm::mat3 m = eulerDegreesToMatrix(degrees);
        const glm::mat3 expected = handWritten(degrees);
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) {
                EXPECT_NEAR(m[column][row], expected[column][row], 1e-6f);
            }
        }
        expectAngles(eulerDegreesFromMatrix(m), degrees);
        expectAngles(eulerDegreesFromQuat(eulerDegreesToQuat(degrees)), degrees);
        // A scaled or negated quaternion is the same rotation.
        expectAngles(eulerDegreesFromQuat(eulerDegreesToQuat(degrees) * -3.0f), degrees);
    }
    // Yaw turns +X towards -Z; pitch turns +Y towards +Z; roll turns +X towards +Y.
    const glm::vec3 x = eulerDegreesToMatrix({0, 90, 0}) * glm::vec3(1, 0, 0);
    EXPECT_NEAR(x.z, -1.0f, 1e-6f);
    const glm::vec3 y = eulerDegreesToMatrix({90, 0, 0}) * glm::vec3(0, 1, 0);
    EXPECT_NEAR(y.z, 1.0f, 1e-6f);
    const glm::vec3 z = eulerDegreesToMatrix({0, 0, 90}) * glm::vec3(1, 0, 0);
    EXPECT_NEAR(z.y, 1.0f, 1e-6f);
}

TEST(EulerAngles, AngleFoldingAndDegenerateQuaternions)
{
    // Angles outside the extraction's ranges come back folded: pitch within ±90, yaw
    // and roll within ±180, describing the same rotation.
    for (const glm::vec3& degrees : {glm::vec3(0, 270, 0), glm::vec3(120, 0, 0), glm::vec3(-100, 200, 400)}) {
        SCOPED_TRACE(testing::Message() << degrees.x << ", " << degrees.y << ", " << degrees.z);
        const glm::vec3 folded = eulerDegreesFromQuat(eulerDegreesToQuat(degrees));
        EXPECT_LE(std::abs(folded.x), 90.0f);
        EXPECT_LE(std::abs(folded.y), 180.0f);
        EXPECT_LE(std::abs(folded.z), 180.0f);
        const glm::mat3 a = eulerDegreesToMatrix(folded);
        const glm::mat3 b = eulerDegreesToMatrix(degrees);
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) {
                EXPECT_NEAR(a[column][row], b[column][row], 1e-5f);
            }
        }
    }
    expectAngles(eulerDegreesFromQuat(eulerDegreesToQuat({0, 270, 0})), {0, -90, 0});

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const glm::quat& q : {glm::quat(0, 0, 0, 0), glm::quat(nan, 0, 0, 0), glm::quat(inf, 0, 1, 0)}) {
        const glm::vec3 degrees = eulerDegreesFromQuat(q);
        EXPECT_EQ(degrees, glm::vec3(0.0f));
    }
}

} // namespace
} // namespace orvane
