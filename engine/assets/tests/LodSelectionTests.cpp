/*
 * Checks the two steps that pick a level of detail: screenCoverage turns radius, distance and
 * vertical field of view into a share of the screen from 0 to 1, and selectLod turns such a share
 * into a level index. Both are exercised with plain value tables and need no mesh. The two meet at
 * the extremes: coverage 1 means the finest level, and the coverage 0 returned for non-finite
 * input leads to the coarsest.
 */
#include <orvane/assets/LodSelection.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(LodSelection, ScreenCoverage)
{
    // With a tangent of 1 the expected coverage is simply radius / distance, for example 1 / 10 =
    // 0.1.
    constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2.0f; // tan(fov / 2) = 1
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case {
        std::string name;
        float radius;
        float distance;
        float fovY;
        float expected;
    };
    // A camera on or inside the sphere gets 1 before the angle matters, as the row with a zero
    // angle shows. Infinite radius gives 0 rather than 1, so finiteness has to be tested before
    // that shortcut.
    const Case cases[] = {
        {"radius equals distance", 1.0f, 1.0f, 0.7f, 1.0f},
        {"camera inside, any fov", 3.0f, 1.0f, 0.0f, 1.0f},
        {"a tenth of the half height", 1.0f, 10.0f, kQuarterTurn, 0.1f},
        {"a hundredth", 1.0f, 100.0f, kQuarterTurn, 0.01f},
        {"clamped to one", 1.0f, 2.0f, 2.0f * std::atan(0.25f), 1.0f},
        {"zero fov uses a small angle instead", 0.001f, 10.0f, 0.0f, 0.001f / (std::tan(0.0005f) * 10.0f)},
        {"negative fov likewise", 1.0f, 1e5f, -1.0f, 1.0f / (std::tan(0.0005f) * 1e5f)},
        {"zero radius", 0.0f, 10.0f, kQuarterTurn, 0.0f},
        // Not finite: the coarsest level, never NaN.
        {"NaN distance", 1.0f, kNan, kQuarterTurn, 0.0f},
        {"NaN fov", 1.0f, 10.0f, kNan, 0.0f},
        {"NaN radius", kNan, 10.0f, kQuarterTurn, 0.0f},
        {"infinite radius", kInfinity, 10.0f, kQuarterTurn, 0.0f},
        {"infinite distance", 1.0f, kInfinity, kQuarterTurn, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(screenCoverage(c.radius, c.distance, c.fovY), c.expected, 1e-5f);
    }
}

TEST(LodSelection, SelectLod)
{
    struct Case {
        float coverage;
        std::int32_t lodCount;
        float bias;
        std::int32_t expected;
    };
    // Level 0 is the full mesh, so lodCount 3 allows results from 0 to 3, and a count of zero or
    // less leaves only 0.
    const Case cases[] = {
        {0.25f, 3, 1.0f, 0}, // a threshold equal to the coverage stops
        {1.0f, 3, 1.0f, 0},  {0.2f, 3, 1.0f, 1},   {0.125f, 3, 1.0f, 1},
        {0.1f, 3, 1.0f, 2},  {0.07f, 3, 1.0f, 2},  {0.05f, 3, 1.0f, 3},
        {0.0f, 3, 1.0f, 3},  {0.0f, 10, 1.0f, 10}, {0.1f, 3, 2.0f, 1}, // a larger bias keeps finer levels longer
        {0.1f, 3, 0.5f, 3},  {0.5f, 0, 1.0f, 0},   {0.0f, -2, 1.0f, 0},
        {0.1f, 3, 0.0f, 0},  {0.1f, 3, -1.0f, 0},  {0.1f, 3, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "coverage " << c.coverage << ", count " << c.lodCount << ", bias "
                                        << c.bias);
        EXPECT_EQ(selectLod(c.coverage, c.lodCount, c.bias), c.expected);
    }
}

} // namespace
} // namespace orvane
