/*
 * Checks how foliage instances are scattered and when their key changes. foliageInstances makes a
 * repeatable series of tries around the entity, drops those on ground that is too steep and
 * returns one matrix per survivor. foliageKey condenses the inputs of that placement into one
 * number. The tests compare both across edits of the foliage, its transform and the terrain, with
 * no world transform update in between.
 */
#include <orvane/scene/Foliage.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <orvane/scene/Scene.h>
#include <orvane/scene/TerrainGeometry.h>

namespace orvane::terrain_tests {
namespace {

Entity addFoliage(Scene& scene, const FoliageComponent& foliage, glm::vec3 position = glm::vec3(0.0f))
{
    const Entity entity = scene.createEntity("foliage");
    scene.registry().get<TransformComponent>(entity).position = position;
    scene.registry().emplace<FoliageComponent>(entity, foliage);
    return entity;
}

// Hills of 25 m over 200 m: sloped nearly everywhere.
Entity addHills(Scene& scene)
{
    const Entity entity = scene.createEntity("terrain");
    TerrainComponent terrain;
    // 65 samples a side make 64 cells, each about 3.1 m wide over the 200 m.
    terrain.resolution = 65;
    scene.registry().emplace<TerrainComponent>(entity, terrain);
    return entity;
}

// A rotation keeps a column's length, so the first column gives the scale whether or not the
// instance is turned.
float uniformScaleOf(const glm::mat4& instance)
{
    return glm::length(glm::vec3(instance[0]));
}

// The count is limited to 0 to 200,000. Without a terrain in the scene no try is rejected, so the
// number of instances equals the limited count.
TEST(FoliagePlacement, CountIsClampedAndEachTryIsInsideTheSquare)
{
    struct Case {
        std::int32_t count;
        std::size_t expected;
    };
    const Case cases[] = {{-5, 0}, {0, 0}, {7, 7}, {std::numeric_limits<std::int32_t>::max(), 200'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Scene scene("Foliage");
        FoliageComponent foliage;
        foliage.count = c.count;
        foliage.radius = 3.0f;
        const Entity entity = addFoliage(scene, foliage, {10, 2, -4});
        const auto instances = foliageInstances(scene, entity, {});
        ASSERT_EQ(instances.size(), c.expected);
        // Limits the position checks to 1000 instances, as the largest case has 200,000.
        for (std::size_t i = 0; i < std::min<std::size_t>(instances.size(), 1000); ++i) {
            const glm::vec3 at(instances[i][3]);
            EXPECT_LE(std::abs(at.x - 10.0f), 3.0f);
            EXPECT_LE(std::abs(at.z + 4.0f), 3.0f);
            EXPECT_EQ(at.y, 2.0f); // no terrain: the entity's own height
        }
    }
}

TEST(FoliagePlacement, ScalesLieBetweenTheBoundsInEitherOrder)
{
    Scene scene("Foliage");
    FoliageComponent foliage;
    foliage.count = 300;
    foliage.minScale = 3.0f;
    foliage.maxScale = 1.0f;
    foliage.randomRotation = false;
    const auto instances = foliageInstances(scene, addFoliage(scene, foliage), {});
    float lowest = 10.0f;
    float highest = 0.0f;
    for (const glm::mat4& instance : instances) {
        lowest = std::min(lowest, uniformScaleOf(instance));
        highest = std::max(highest, uniformScaleOf(instance));
        EXPECT_EQ(instance[0][2], 0.0f); // not turned
    }
    EXPECT_GE(lowest, 1.0f);
    EXPECT_LE(highest, 3.0f);
    // The tight limits show that the whole range is used: 0.1 is a twentieth of the span from 1 to
    // 3, where even draws would put about 15 of 300.
    EXPECT_LT(lowest, 1.1f);
    EXPECT_GT(highest, 2.9f);
}

TEST(FoliagePlacement, StandsOnTheGroundAndSkipsSlopesSteeperThanTheLimit)
{
    Scene scene("Foliage");
    addHills(scene);
    FoliageComponent foliage;
    foliage.count = 400;
    // 60 m stays inside the terrain's half-width of 100 m, so each try has ground below it.
    foliage.radius = 60.0f;

    // At 90 degrees no slope is rejected, which gives the full list that the stricter runs are
    // compared with.
    foliage.maxSlope = 90.0f;
    const auto all = foliageInstances(scene, addFoliage(scene, foliage), {});
    ASSERT_EQ(all.size(), 400u);
    for (std::size_t i = 0; i < all.size(); i += 37) {
        const glm::vec3 at(all[i][3]);
        const auto ground = terrainGroundAt(scene, at.x, at.z, {});
        ASSERT_TRUE(ground);
        EXPECT_EQ(at.y, ground->height);
    }

    foliage.maxSlope = 10.0f;
    const auto gentle = foliageInstances(scene, addFoliage(scene, foliage), {});
    EXPECT_GT(gentle.size(), 0u);
    EXPECT_LT(gentle.size(), all.size());
    // Rejected tries are not repeated: the survivors are a subsequence of the full list.
    std::size_t next = 0;
    // next only moves forward, so survivors must keep the order of the full list. Exact matrix
    // equality works because both runs use the same seed and position.
    for (const glm::mat4& instance : gentle) {
        while (next < all.size() && all[next] != instance) {
            ++next;
        }
        ASSERT_LT(next, all.size());
        const glm::vec3 at(instance[3]);
        // The normal's y is the cosine of the slope, so gentler ground gives a larger value: at
        // least 0.985 for 10 degrees.
        EXPECT_GE(terrainGroundAt(scene, at.x, at.z, {})->normal.y, std::cos(glm::radians(10.0f)));
    }

    // Only level ground passes a limit of 0, and on these hills hardly any of the 400 tries may
    // find it.
    foliage.maxSlope = 0.0f;
    EXPECT_LE(foliageInstances(scene, addFoliage(scene, foliage), {}).size(), 4u);
}

TEST(FoliagePlacement, FollowsTheEntityPositionButNotItsRotationOrScale)
{
    Scene scene("Foliage");
    FoliageComponent foliage;
    foliage.count = 50;
    const Entity entity = addFoliage(scene, foliage, {1, 2, 3});
    const auto before = foliageInstances(scene, entity, {});
    const std::uint64_t keyBefore = foliageKey(scene, entity, {});
    EXPECT_EQ(foliageInstances(scene, entity, {}), before);
    EXPECT_EQ(foliageKey(scene, entity, {}), keyBefore);

    auto& transform = scene.registry().get<TransformComponent>(entity);
    transform.rotation = {0, 45, 0};
    transform.scale = {3, 3, 3};
    EXPECT_EQ(foliageInstances(scene, entity, {}), before);

    transform.position.x += 10.0f;
    const auto moved = foliageInstances(scene, entity, {});
    ASSERT_EQ(moved.size(), before.size());
    for (std::size_t i = 0; i < moved.size(); ++i) {
        // Adding 10 can round x differently, so x gets a tolerance, while z is untouched and must
        // match exactly.
        EXPECT_NEAR(moved[i][3].x, before[i][3].x + 10.0f, 1e-4f);
        EXPECT_EQ(moved[i][3].z, before[i][3].z);
    }
    EXPECT_NE(foliageKey(scene, entity, {}), keyBefore);
}

TEST(FoliageKey, ChangesWithPlacementInputsOnly)
{
    Scene scene("Foliage");
    const Entity hills = addHills(scene);
    FoliageComponent foliage;
    const Entity entity = addFoliage(scene, foliage);
    const std::uint64_t base = foliageKey(scene, entity, {});

    auto& component = scene.registry().get<FoliageComponent>(entity);
    component.color = {1, 0, 0};
    component.meshAsset = "Content/tree.glb";
    component.mesh = MeshPrimitive::Sphere;
    EXPECT_EQ(foliageKey(scene, entity, {}), base);

    component.seed = 2;
    EXPECT_NE(foliageKey(scene, entity, {}), base);
    // Put back, so that the next difference from base can come only from the terrain.
    component.seed = foliage.seed;

    scene.registry().get<TerrainComponent>(hills).height = 30.0f;
    const std::uint64_t reshaped = foliageKey(scene, entity, {});
    EXPECT_NE(reshaped, base);
    scene.registry().get<TransformComponent>(hills).position.y = 5.0f;
    EXPECT_NE(foliageKey(scene, entity, {}), reshaped);

    // Off the terrain, terrains do not matter.
    component.onTerrain = false;
    const std::uint64_t loose = foliageKey(scene, entity, {});
    scene.registry().get<TerrainComponent>(hills).height = 10.0f;
    EXPECT_EQ(foliageKey(scene, entity, {}), loose);

    // An entity without a foliage component gives an empty list rather than an error.
    const Entity bare = scene.createEntity("bare");
    EXPECT_TRUE(foliageInstances(scene, bare, {}).empty());
}

} // namespace
} // namespace orvane::terrain_tests
