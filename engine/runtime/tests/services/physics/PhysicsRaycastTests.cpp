/*
 * Casts rays into one fixed scene of a floor, boxes, a sphere and a capsule, and compares each hit
 * with values worked out by hand. The fixture sets up all colliders and scales first and builds
 * the world last, since no test here steps it and the bodies must exist from construction. One
 * table covers hits, the other covers rays that must give no result.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/physics/PhysicsScenes.h"

namespace orvane::runtime_tests {
namespace {

void expectVec(const glm::vec3& actual, const glm::vec3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class PhysicsRaycast : public ::testing::Test {
protected:
    PhysicsRaycast()
    {
        floor = addFloor(scene);
        crate = addBox(scene, "crate", {4, 1, 0}, {2, 2, 2}, std::nullopt);
        ball = addCollider(scene, "ball", {-4, 3, 0}, sphereCollider(1.0f), std::nullopt);
        // The radius is added to the height: the tip is at 5 + 2 / 2 + 0.5 = 6.5, so height spans
        // only the straight part between the caps.
        ColliderComponent capsule;
        capsule.shape = ColliderShape::Capsule;
        capsule.radius = 0.5f;
        capsule.height = 2.0f;
        pillar = addCollider(scene, "pillar", {0, 5, 8}, capsule, std::nullopt);
        ColliderComponent shifted = boxCollider({1, 1, 1});
        shifted.offset = {0, 1, 0};
        raised = addCollider(scene, "raised", {0, 10, -8}, shifted, std::nullopt);
        // Scale 2 doubles the offset and the box: the centre is at 10 + 2 = 12 and the top at 13.
        scene.registry().get<TransformComponent>(raised).scale = glm::vec3(2.0f);
        mirrored = addBox(scene, "mirrored", {8, 5, 8}, {1, 1, 1}, std::nullopt);
        // The signs are dropped from the size, so this is a 2-unit box with its top at 5 + 1 = 6.
        scene.registry().get<TransformComponent>(mirrored).scale = {-2.0f, -2.0f, 2.0f};
        world = std::make_unique<PhysicsWorld>(scene);
    }

    Scene scene{"rays"};
    Entity floor{};
    Entity crate{};
    Entity ball{};
    Entity pillar{};
    Entity raised{};
    Entity mirrored{};
    // Declared after the scene so that it is destroyed first; the world is built on that scene.
    std::unique_ptr<PhysicsWorld> world;
};

TEST_F(PhysicsRaycast, HitsReportEntityPointNormalAndDistance)
{
    struct Case {
        std::string name;
        glm::vec3 origin;
        glm::vec3 direction;
        Entity entity;
        glm::vec3 point;
        glm::vec3 normal;
    };
    // Directions need not be unit length. The long one still reports distance in world units, 10 -
    // 2 = 8, not in multiples of the direction.
    const std::vector<Case> cases{
        {"floor from above", {0, 5, 0}, {0, -1, 0}, floor, {0, 0, 0}, {0, 1, 0}},
        {"box side", {0, 1, 0}, {1, 0, 0}, crate, {3, 1, 0}, {-1, 0, 0}},
        {"box top, long direction", {4, 10, 0}, {0, -5, 0}, crate, {4, 2, 0}, {0, 1, 0}},
        {"sphere", {-4, 3, 5}, {0, 0, -1}, ball, {-4, 3, 1}, {0, 0, 1}},
        {"capsule cap", {0, 10, 8}, {0, -1, 0}, pillar, {0, 6.5f, 8}, {0, 1, 0}},
        {"offset times scale", {0, 20, -8}, {0, -1, 0}, raised, {0, 13, -8}, {0, 1, 0}},
        {"negative scale as positive", {8, 10, 8}, {0, -1, 0}, mirrored, {8, 6, 8}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = world->raycast(c.origin, c.direction, 50.0f);
        // Stops the test here on a miss, because the lines below read through the optional.
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->entity, c.entity);
        expectVec(hit->point, c.point, 2e-3f);
        expectVec(hit->normal, c.normal, 1e-3f);
        // The distance runs from the origin to the expected point: the sphere ray starts at z = 5
        // and meets the surface at z = 1, which gives 4.
        EXPECT_NEAR(hit->distance, glm::length(c.point - c.origin), 2e-3f);
    }
}

TEST_F(PhysicsRaycast, MissesAndDegenerateRaysGiveNoHit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string name;
        glm::vec3 origin;
        glm::vec3 direction;
        float distance;
    };
    // Several rows start from the same ray 5 units above the floor and spoil one value, so a hit
    // would mean that value was not rejected. A reach of 4.9 ends just above the floor, and a
    // direction as short as 1e-7 is treated like zero.
    const std::vector<Case> cases{
        {"pointing away", {0, 5, 0}, {0, 1, 0}, 50},
        {"too short", {0, 5, 0}, {0, -1, 0}, 4.9f},
        {"zero direction", {0, 5, 0}, {0, 0, 0}, 50},
        {"tiny direction", {0, 5, 0}, {0, -1e-7f, 0}, 50},
        {"zero distance", {0, 5, 0}, {0, -1, 0}, 0},
        {"negative distance", {0, 5, 0}, {0, -1, 0}, -3},
        {"not a number", {nan, 5, 0}, {0, -1, 0}, 50},
        {"infinite distance", {0, 5, 0}, {0, -1, 0}, std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(world->raycast(c.origin, c.direction, c.distance).has_value());
    }
}

} // namespace
} // namespace orvane::runtime_tests
