/*
 * Steps small scenes holding a water rectangle and 1 m floaters, then checks resting depth,
 * hovering, who is lifted and which way the water pushes. Each test fills the scene first and
 * builds the physics world from it, because the world takes its bodies from there. Positions are
 * read back from the scene and velocities from the world. The water entity stays at the origin, so
 * its surface is y = 0 unless it is rotated.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <orvane/scene/WorldComponents.h>

#include "services/physics/PhysicsScenes.h"

namespace orvane::runtime_tests {
namespace {

constexpr float kG = 9.81f;

// The length is fixed at 10, so tests of the edge vary the width, which runs along x.
Entity addWater(Scene& scene, float buoyancy, float width = 10.0f, const glm::vec3& rotation = {})
{
    const Entity entity = scene.createEntity("water");
    scene.registry().get<TransformComponent>(entity).rotation = rotation;
    WaterComponent water;
    water.width = width;
    water.length = 10.0f;
    water.buoyancy = buoyancy;
    scene.registry().emplace<WaterComponent>(entity, water);
    return entity;
}

// A 1 m cube of 1 kg (or a ball) at `position`.
Entity addFloater(Scene& scene, const glm::vec3& position, bool ball = false)
{
    return addCollider(scene, "floater", position, ball ? sphereCollider(0.5f) : boxCollider({1, 1, 1}),
                       BodyMotion::Dynamic);
}

TEST(Buoyancy, FloatersSettleWithTheirSubmergedShareAtOneOverBuoyancy)
{
    for (const bool ball : {false, true}) {
        // At rest, buoyancy times the submerged share balances the weight, so the share is 1 /
        // buoyancy: 0.8, 0.5 and 0.25 here. For the cube the share equals the depth because its
        // height is 1.
        for (const float buoyancy : {1.25f, 2.0f, 4.0f}) {
            SCOPED_TRACE(testing::Message() << (ball ? "ball" : "cube") << " buoyancy " << buoyancy);
            Scene scene("pool");
            addWater(scene, buoyancy);
            const Entity floater = addFloater(scene, {0, 0, 0}, ball);
            PhysicsWorld world(scene);
            stepWorld(world, scene, 480);
            // Depth of the bottom below the surface, averaged over a second.
            float depth = 0.0f;
            for (int step = 0; step < 60; ++step) {
                stepWorld(world, scene, 1);
                depth += (0.5f - positionOf(scene, floater).y) / 60.0f;
            }
            if (!ball) {
                EXPECT_NEAR(depth, 1.0f / buoyancy, 0.15f / buoyancy);
            } else {
                // A sphere's submerged share at depth h of diameter 1: h^2 (1.5 - h) / 0.5.
                const float share = depth * depth * (1.5f - depth) / 0.5f;
                EXPECT_NEAR(share, 1.0f / buoyancy, 0.15f / buoyancy);
            }
        }
    }
}

TEST(Buoyancy, NeutralHoversAndZeroDoesNothing)
{
    Scene neutral("neutral");
    addWater(neutral, 1.0f);
    const Entity diver = addFloater(neutral, {0, -3, 0});
    PhysicsWorld world(neutral);
    // Two seconds without lift would drop the diver almost 20 m, so staying at -3 proves the
    // balance.
    stepWorld(world, neutral, 120);
    EXPECT_NEAR(positionOf(neutral, diver).y, -3.0f, 0.05f);
    EXPECT_NEAR(world.linearVelocity(diver).y, 0.0f, 0.05f);

    Scene dry("no buoyancy");
    addWater(dry, 0.0f);
    const Entity stone = addFloater(dry, {0, -3, 0});
    PhysicsWorld still(dry);
    stepWorld(still, dry, 60);
    EXPECT_NEAR(still.linearVelocity(stone).y, -kG, 0.1f * kG) << "falls as without water";
}

TEST(Buoyancy, TheRectangleDecidesWhoIsLiftedAndItsUpAxisWhere)
{
    struct Case {
        std::string name;
        float x;
        bool lifted;
    };
    // Half of width 4 is 2, and the edge itself counts as inside. The floater's centre decides: at
    // 2.01 the cube still overlaps the water from x = 1.51.
    for (const Case& c : {Case{"on the edge", 2.0f, true}, Case{"just outside", 2.01f, false}}) {
        SCOPED_TRACE(c.name);
        Scene scene("edge");
        addWater(scene, 2.0f, 4.0f);
        const Entity floater = addFloater(scene, {c.x, -2, 0});
        PhysicsWorld world(scene);
        stepWorld(world, scene, 1);
        EXPECT_EQ(world.linearVelocity(floater).y > 0.0f, c.lifted);
    }

    // Turned a quarter about x, the surface's up is world +Z: the water pushes that way.
    Scene scene("wall of water");
    addWater(scene, 2.0f, 10.0f, {90, 0, 0});
    const Entity floater = addFloater(scene, {0, 0, -2});
    PhysicsWorld world(scene);
    stepWorld(world, scene, 10);
    const glm::vec3 velocity = world.linearVelocity(floater);
    // Ten steps last 1/6 s, so this bound is about 0.82 m/s along z.
    EXPECT_GT(velocity.z, 0.5f * kG * 10 * kStep);
    EXPECT_LT(velocity.y, -0.8f * kG * 10 * kStep) << "gravity still pulls down";
}

} // namespace
} // namespace orvane::runtime_tests
