/*
 * Compares the terrain collider in the physics world with the ground height computed from the same
 * terrain component, and checks that a dynamic body can rest on it. A scene is filled first and a
 * PhysicsWorld is built from it; component edits made afterwards are expected to reach the
 * collider at the next step. Downward rays supply the collider's height, so on the hills the two
 * sources are checked against each other and not against fixed numbers.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <orvane/scene/TerrainGeometry.h>
#include <orvane/scene/WorldComponents.h>

#include "services/physics/PhysicsScenes.h"

namespace orvane::runtime_tests {
namespace {

// A small hilly terrain (generated hills, no heightmap) at `position`.
Entity addTerrain(Scene& scene, const glm::vec3& position, float height)
{
    const Entity entity = scene.createEntity("ground");
    scene.registry().get<TransformComponent>(entity).position = position;
    TerrainComponent terrain;
    terrain.size = 20.0f;
    terrain.resolution = 33;
    terrain.height = height;
    terrain.hillSize = 8.0f;
    scene.registry().emplace<TerrainComponent>(entity, terrain);
    // The position was written straight into the component, so world transforms are refreshed
    // before a PhysicsWorld is built from the scene.
    scene.updateWorldTransforms();
    return entity;
}

float groundAt(const Scene& scene, float x, float z)
{
    const auto ground = terrainGroundAt(scene, x, z, {});
    // No ground gives NaN, which fails every EXPECT_NEAR, so a miss on both sides cannot pass as a
    // match.
    return ground ? ground->height : NAN;
}

// Where a ray straight down meets the physics world at (x, z).
float hitAt(const PhysicsWorld& world, float x, float z)
{
    const auto hit = world.raycast({x, 50, z}, {0, -1, 0}, 100.0f);
    return hit ? hit->point.y : NAN;
}

TEST(Terrain, TheColliderFollowsTheGroundAndItsTransform)
{
    Scene scene("hills");
    const Entity ground = addTerrain(scene, {0, 0, 0}, 3.0f);
    PhysicsWorld world(scene);
    EXPECT_EQ(world.terrainCount(), 1u);
    EXPECT_EQ(world.bodyCount(), 0u) << "terrain colliders are not collider bodies";
    for (const glm::vec2 point : {glm::vec2(0.3f, 0.7f), glm::vec2(-6.1f, 4.4f), glm::vec2(8.9f, -9.2f)}) {
        EXPECT_NEAR(hitAt(world, point.x, point.y), groundAt(scene, point.x, point.y), 0.02f);
        const auto hit = world.raycast({point.x, 50, point.y}, {0, -1, 0}, 100.0f);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->entity, ground);
    }

    // Moved, the collider is rebuilt where the terrain now is.
    const float before = hitAt(world, 1.0f, 1.0f);
    positionOf(scene, ground) = {0, 1.5f, 0};
    stepWorld(world, scene, 1);
    EXPECT_EQ(world.terrainCount(), 1u);
    // Here the collider is compared with itself, which allows a tighter tolerance than the 0.02
    // used against the computed ground.
    EXPECT_NEAR(hitAt(world, 1.0f, 1.0f), before + 1.5f, 1e-3f);

    scene.registry().remove<TerrainComponent>(ground);
    stepWorld(world, scene, 1);
    EXPECT_EQ(world.terrainCount(), 0u);
    EXPECT_FALSE(world.raycast({1, 50, 1}, {0, -1, 0}, 100.0f));
}

TEST(Terrain, ASphereRestsOnTheGround)
{
    // A flat terrain lifted by its transform; on hills the sphere would roll away.
    Scene scene("flat");
    addTerrain(scene, {0, 2.5f, 0}, 0.0f);
    const Entity ball = addCollider(scene, "ball", {1.3f, 4.0f, -2.1f}, sphereCollider(0.5f), BodyMotion::Dynamic);
    PhysicsWorld world(scene);
    stepWorld(world, scene, 150);
    // The centre drops from 4.0 to one radius above the ground, 3.0.
    EXPECT_NEAR(positionOf(scene, ball).y, 2.5f + 0.5f, 0.02f);
    EXPECT_NEAR(positionOf(scene, ball).x, 1.3f, 0.02f);
}

TEST(Terrain, AColliderThatCannotBeBuiltIsReportedOnceUntilTheTerrainChanges)
{
    Scene scene("broken");
    const Entity ground = addTerrain(scene, {0, NAN, 0}, 3.0f);
    // Capturing starts before the world exists, so an error logged during its construction is
    // counted too.
    test::LogCapture log;
    PhysicsWorld world(scene);
    stepWorld(world, scene, 5);
    EXPECT_EQ(world.terrainCount(), 0u);
    EXPECT_EQ(countLogged(log, LogLevel::Error, "terrain 'ground': "), 1u);

    positionOf(scene, ground) = {0, 0, 0};
    stepWorld(world, scene, 1);
    EXPECT_EQ(world.terrainCount(), 1u);
    // The capture still holds the first error, so a count of 1 means the rebuild added none.
    EXPECT_EQ(countLogged(log, LogLevel::Error, "terrain 'ground': "), 1u);
}

} // namespace
} // namespace orvane::runtime_tests
