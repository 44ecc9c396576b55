/*
 * Checks the chain from building coarser index lists for a mesh to choosing one of them while
 * drawing. buildLods results go through a shared checker that compares each level with the level
 * before it and with the source mesh. screenCoverage and selectLod are tested separately with
 * value tables, where the coverage of an object decides the level and 0 stands for the full mesh.
 * Unusable input has to end in a defined result: no levels, coverage 0 or level 0.
 */
#include <orvane/assets/LodSelection.h>
#include <orvane/assets/MeshLod.h>
#include <orvane/assets/Primitives.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// An empty list passes, so callers that expect levels must check the count themselves. A failed
// ASSERT leaves only this helper, not the calling test.
void expectValidLevels(const MeshData& mesh, const std::vector<MeshLod>& levels)
{
    // The first level is measured against the full mesh, later ones against their predecessor.
    std::size_t previous = mesh.indices.size() / 3;
    float previousFraction = 0.0f;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        const MeshLod& level = levels[i];
        ASSERT_EQ(level.indices.size() % 3, 0u);
        const std::size_t triangles = level.indices.size() / 3;
        EXPECT_GE(triangles, 8u);
        // A level must drop at least 40 percent of the triangles before it: after 1000 triangles,
        // at most 600 may remain.
        EXPECT_LE(static_cast<double>(triangles), 0.6 * static_cast<double>(previous));
        EXPECT_GT(level.cellFraction, previousFraction);
        // Simplifying the original mesh again with the stored fraction must give the same indices,
        // so a level may not be derived from the previous level, and the clustering has to be
        // deterministic.
        EXPECT_EQ(level.indices, simplifyByClustering(mesh, level.cellFraction));
        for (const std::uint32_t index : level.indices) {
            // Levels carry indices only and refer to the vertices of the source mesh.
            ASSERT_LT(index, mesh.vertices.size());
        }
        previous = triangles;
        previousFraction = level.cellFraction;
    }
}

TEST(BuildLods, LevelLimitsOnALargeSphere)
{
    const MeshData sphere = makeUvSphere(1.0f, 256, 128);
    struct Case {
        std::int32_t maxLevels;
        std::size_t expectedLevels;
    };
    const Case cases[] = {{-1, 0}, {0, 0}, {1, 1}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLevels);
        const std::vector<MeshLod> levels = buildLods(sphere, c.maxLevels, 256);
        EXPECT_EQ(levels.size(), c.expectedLevels);
        expectValidLevels(sphere, levels);
    }
    const std::vector<MeshLod> first = buildLods(sphere, 1, 256);
    ASSERT_EQ(first.size(), 1u);
    // Exact comparison works because 1/128 is a power of two and has no rounding error in a float.
    EXPECT_EQ(first[0].cellFraction, 1.0f / 128.0f);

    // Without a level limit the attempts run out or the levels get too small.
    const std::vector<MeshLod> unlimited = buildLods(sphere, 100, 256);
    EXPECT_GT(unlimited.size(), 3u);
    EXPECT_LE(unlimited.size(), 12u);
    expectValidLevels(sphere, unlimited);
}

TEST(BuildLods, MinimumSizeAndUnusableMeshes)
{
    MeshData small = makePlane(1.0f, 16); // 512 triangles
    // 255 triangles are one too few for a minimum of 256, yet enough for a minimum of 255, so the
    // limit is inclusive.
    small.indices.resize(255 * 3);
    EXPECT_TRUE(buildLods(small, 3, 256).empty());
    const std::vector<MeshLod> atMinimum = buildLods(small, 3, 255);
    EXPECT_FALSE(atMinimum.empty());
    expectValidLevels(small, atMinimum);

    // With a minimum of 0 the triangle count cannot be what rules out the empty mesh.
    EXPECT_TRUE(buildLods(MeshData{}, 3, 0).empty());

    MeshData badIndex = makeUvSphere(1.0f, 64, 32);
    // A single index far beyond the vertex count must cancel all levels, not just lose one
    // triangle.
    badIndex.indices[7] = 1u << 30;
    EXPECT_TRUE(buildLods(badIndex, 3, 256).empty());
}

TEST(LodSelection, ScreenCoverage)
{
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
    // Expected values follow radius / (tan(fovY / 2) * distance), limited to 1. In the clamped row
    // this is 1 / (0.25 * 2) = 2, which becomes 1. A zero or negative angle is replaced by 0.001,
    // so the negative row gives about 1 / (0.0005 * 100000) = 0.02.
    const Case cases[] = {
        {"radius equals distance", 1.0f, 1.0f, 0.7f, 1.0f},
        {"camera inside, any fov", 3.0f, 1.0f, 0.0f, 1.0f},
        {"a tenth of the half height", 1.0f, 10.0f, kQuarterTurn, 0.1f},
        {"a hundredth", 1.0f, 100.0f, kQuarterTurn, 0.01f},
        {"clamped to one", 1.0f, 2.0f, 2.0f * std::atan(0.25f), 1.0f},
        {"zero fov uses a small angle instead", 0.001f, 10.0f, 0.0f,
         0.001f / (std::tan(0.0005f) * 10.0f)},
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
        // A NaN result fails here too, because no comparison with the tolerance holds for NaN.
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
    // The rows fit thresholds of 0.25, 0.125 and one between 0.05 and 0.07, compared with coverage
    // * bias: 0.1 * 2 = 0.2 selects level 1, 0.1 * 0.5 = 0.05 selects level 3. lodCount caps the
    // result, and a bias of zero, below zero or NaN selects level 0.
    const Case cases[] = {
        {0.25f, 3, 1.0f, 0}, // a threshold equal to the coverage stops
        {1.0f, 3, 1.0f, 0},
        {0.2f, 3, 1.0f, 1},
        {0.125f, 3, 1.0f, 1},
        {0.1f, 3, 1.0f, 2},
        {0.07f, 3, 1.0f, 2},
        {0.05f, 3, 1.0f, 3},
        {0.0f, 3, 1.0f, 3},
        {0.0f, 10, 1.0f, 10},
        {0.1f, 3, 2.0f, 1}, // a larger bias keeps finer levels longer
        {0.1f, 3, 0.5f, 3},
        {0.5f, 0, 1.0f, 0},
        {0.0f, -2, 1.0f, 0},
        {0.1f, 3, 0.0f, 0},
        {0.1f, 3, -1.0f, 0},
        {0.1f, 3, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "coverage " << c.coverage << ", count " << c.lodCount
                                        << ", bias " << c.bias);
        EXPECT_EQ(selectLod(c.coverage, c.lodCount, c.bias), c.expected);
    }
}

} // namespace
} // namespace orvane
