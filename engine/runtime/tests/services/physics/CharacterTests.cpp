/*
 * Drives capsule characters through short scenes and checks sizing, falling, jumping, steps,
 * slopes, platforms, teleports, contacts and pushing. A typical test places the entities, builds
 * the world, lets the walker settle for some steps, issues a move or jump, and then reads the
 * walker's position from the scene and its ground state from the world. Positions are those of the
 * feet, so a walker at rest on the floor is near y = 0. The expected values rest on a step of 1/60
 * s, so 60 steps make one second.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <orvane/runtime/ColliderGeometry.h>

#include "services/physics/PhysicsScenes.h"

namespace orvane::runtime_tests {
namespace {

constexpr float kGravity = 9.81f;

// The position is local to the parent. World matrices are refreshed here so that a world built
// right afterwards starts from the final pose, including transform edits made to other entities
// before this call.
Entity addCharacter(Scene& scene, const glm::vec3& position, CharacterControllerComponent controller = {},
                    Entity parent = nullEntity)
{
    const Entity entity = scene.createEntity("walker", Uuid(), parent);
    scene.registry().get<TransformComponent>(entity).position = position;
    scene.registry().emplace<CharacterControllerComponent>(entity, controller);
    scene.updateWorldTransforms();
    return entity;
}

// The order inside a pair matters: a pair stored as (b, a) is not counted. The contact test relies
// on this to require the character as the first entity.
std::size_t countOrderedPair(const std::vector<std::pair<Entity, Entity>>& pairs, Entity a, Entity b)
{
    return static_cast<std::size_t>(std::count_if(
        pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == a && pair.second == b; }));
}

TEST(PhysicsCharacters, CapsuleSizesAreClamped)
{
    struct Case {
        std::string name;
        float radius;
        float height;
        float maxSlope;
        CharacterCapsule expected;
    };
    // The rules behind the numbers are a radius of at least 0.05, a height of at least twice the
    // radius plus 0.01, and a slope within 0 to 89 degrees. For radius 1 and height 1 the height
    // therefore becomes 2 * 1 + 0.01 = 2.01, while the radius is kept.
    const std::vector<Case> cases{
        {"defaults", 0.3f, 1.8f, 50.0f, {0.3f, 1.8f, 50.0f}},
        {"too short for its radius", 1.0f, 1.0f, 50.0f, {1.0f, 2.01f, 50.0f}},
        {"too thin", 0.01f, 1.8f, 50.0f, {0.05f, 1.8f, 50.0f}},
        {"slope over 89", 0.3f, 1.8f, 95.0f, {0.3f, 1.8f, 89.0f}},
        {"negative slope", 0.3f, 1.8f, -5.0f, {0.3f, 1.8f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterControllerComponent controller;
        controller.radius = c.radius;
        controller.height = c.height;
        controller.maxSlope = c.maxSlope;
        const CharacterCapsule capsule = characterCapsule(controller);
        EXPECT_FLOAT_EQ(capsule.radius, c.expected.radius);
        EXPECT_FLOAT_EQ(capsule.height, c.expected.height);
        EXPECT_FLOAT_EQ(capsule.maxSlopeDegrees, c.expected.maxSlopeDegrees);
    }
}

TEST(PhysicsCharacters, SettlesGroundedOnAFloorAndWritesItsParentSpace)
{
    Scene scene("settle");
    addFloor(scene);
    const Entity parent = scene.createEntity("parent");
    auto& parentTransform = scene.registry().get<TransformComponent>(parent);
    parentTransform.position = {2, 0, 0};
    parentTransform.rotation = {0, 90, 0};
    parentTransform.scale = glm::vec3(2.0f);
    // Scale 2 turns the local offset into (0, 1, 2), the quarter turn about y carries +Z onto +X
    // to give (2, 1, 0), and the parent's x of 2 is added last.
    const Entity walker = addCharacter(scene, {0, 0.5f, 1}, {}, parent); // world (4, 1, 0)
    PhysicsWorld world(scene);
    // Ground contact is found by stepping, so a new character counts as airborne until the first
    // step.
    EXPECT_FALSE(world.characterGrounded(walker));
    stepWorld(world, scene, 60);

    EXPECT_TRUE(world.characterGrounded(walker));
    const glm::vec3 placed(scene.worldMatrix(walker)[3]);
    EXPECT_NEAR(placed.x, 4.0f, 1e-3f);
    EXPECT_NEAR(placed.y, 0.0f, 0.03f);
    EXPECT_NEAR(placed.z, 0.0f, 1e-3f);
    // The parent sits at y = 0 with scale 2, so the local height must be half the world height.
    // Writing the world position straight into the transform would fail here.
    EXPECT_NEAR(positionOf(scene, walker).y, placed.y / 2.0f, 1e-4f) << "local = world through the parent";
}

TEST(PhysicsCharacters, FallsWithGravityTimesItsFactor)
{
    for (const float factor : {1.0f, 0.5f}) {
        SCOPED_TRACE(factor);
        Scene scene("fall");
        CharacterControllerComponent controller;
        controller.gravityFactor = factor;
        const Entity walker = addCharacter(scene, {0, 100, 0}, controller);
        PhysicsWorld world(scene);
        stepWorld(world, scene, 60);
        // After one second the fall is g / 2 times the factor, 4.905 m or 2.4525 m. Integrating in
        // 60 steps can differ from the exact curve by one part in 60, about 1.7 percent, which the
        // 2 percent tolerance admits.
        const float expected = 0.5f * kGravity * factor;
        EXPECT_NEAR(100.0f - positionOf(scene, walker).y, expected, 0.02f * expected);
        EXPECT_FALSE(world.characterGrounded(walker));
    }
}

TEST(PhysicsCharacters, JumpsOnlyFromTheGroundAndReachesTheApex)
{
    Scene scene("jump");
    addFloor(scene);
    const Entity walker = addCharacter(scene, {0, 0.3f, 0});
    PhysicsWorld world(scene);
    EXPECT_FALSE(world.jumpCharacter(walker, 5.0f)) << "in the air before the first step";
    stepWorld(world, scene, 60);
    // The resting height may differ from 0 by a small contact gap, so the rises below are measured
    // from it.
    const float floorHeight = positionOf(scene, walker).y;

    const float speed = 5.0f;
    ASSERT_TRUE(world.jumpCharacter(walker, speed));
    stepWorld(world, scene, 1);
    // The full jump speed applies to the first step, a rise of 5 / 60 = 0.083 m. Gravity starts to
    // reduce it from the next step.
    EXPECT_NEAR(positionOf(scene, walker).y - floorHeight, speed * kStep, 1e-3f) << "no gravity in the first step";
    EXPECT_FALSE(world.jumpCharacter(walker, speed)) << "in the air";

    float apex = 0.0f;
    // A jump at 5 m/s peaks at 25 / 19.62 = 1.27 m and lasts about 1.02 s, so two seconds cover
    // both the apex and the landing.
    for (int step = 0; step < 120; ++step) {
        stepWorld(world, scene, 1);
        apex = std::max(apex, positionOf(scene, walker).y - floorHeight);
    }
    const float expected = speed * speed / (2.0f * kGravity);
    EXPECT_NEAR(apex, expected, 0.05f * expected);
    EXPECT_TRUE(world.characterGrounded(walker)) << "landed again";
}

TEST(PhysicsCharacters, AHeadBumpEndsTheRise)
{
    Scene scene("ceiling");
    addFloor(scene);
    // A ceiling 0.5 above the head of a 1.8 tall character.
    addBox(scene, "ceiling", {0, 2.3f + 0.5f, 0}, {4, 1, 4}, std::nullopt);
    const Entity walker = addCharacter(scene, {0, 0.1f, 0});
    PhysicsWorld world(scene);
    stepWorld(world, scene, 30);
    ASSERT_TRUE(world.jumpCharacter(walker, 5.0f));
    float apex = 0.0f;
    // Stays -1 until the landing, which also ends the loop. Rising 0.5 m takes about 0.11 s and
    // falling back 0.32 s, some 26 steps together, so the limit of 30 leaves little room for
    // hanging under the ceiling.
    int landedAfter = -1;
    for (int step = 0; step < 120 && landedAfter < 0; ++step) {
        stepWorld(world, scene, 1);
        apex = std::max(apex, positionOf(scene, walker).y);
        // The first three steps are passed over so that ground contact around take-off cannot
        // count as the landing.
        if (step > 2 && world.characterGrounded(walker)) {
            landedAfter = step;
        }
    }
    EXPECT_LT(apex, 0.5f + 0.01f);
    ASSERT_GE(landedAfter, 0);
    // Falling back from at most 0.5 takes about 0.32 s; keeping the upward speed
    // pressed against the ceiling would take far longer.
    EXPECT_LT(landedAfter, 30);
}

TEST(PhysicsCharacters, ClimbsStepsUpToItsStepHeight)
{
    struct Case {
        std::string name;
        float stepTop;
        bool climbs;
    };
    const std::vector<Case> cases{
        {"low step", 0.2f, true},
        {"at the step height", 0.34f, true},
        {"higher than the step height", 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("stairs");
        addFloor(scene);
        // The box spans x = 2 to 4 and stands on the floor, so the walker meets a vertical face at
        // x = 2 whose top is at stepTop.
        addBox(scene, "step", {3, c.stepTop / 2.0f, 0}, {2, c.stepTop, 4}, std::nullopt);
        CharacterControllerComponent controller;
        controller.stepHeight = 0.35f;
        const Entity walker = addCharacter(scene, {0, 0.05f, 0}, controller);
        PhysicsWorld world(scene);
        stepWorld(world, scene, 10);
        // One call is enough: the velocity stays in force during the following steps until another
        // call replaces it.
        world.moveCharacter(walker, {2, 0, 0});
        // At 2 m/s, 90 steps cover 3 m, which ends on top of the box when the climb succeeds. A
        // blocked walker stops with its centre before the face at x = 2.
        stepWorld(world, scene, 90);
        const glm::vec3 at = positionOf(scene, walker);
        if (c.climbs) {
            EXPECT_GT(at.x, 2.5f);
            EXPECT_NEAR(at.y, c.stepTop, 0.03f);
            EXPECT_TRUE(world.characterGrounded(walker));
        } else {
            EXPECT_LT(at.x, 2.0f);
            EXPECT_NEAR(at.y, 0.0f, 0.03f);
        }
    }
}

TEST(PhysicsCharacters, SlopesOverTheLimitDoNotHoldTheCharacter)
{
    struct Case {
        std::string name;
        float degrees;
        bool grounded;
    };
    const std::vector<Case> cases{
        {"gentle slope", 30.0f, true},
        {"steep slope", 60.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("slope");
        const Entity ramp = addBox(scene, "ramp", {0, 0, 0}, {10, 1, 10}, std::nullopt);
        // A positive turn about z raises the +x side, so -x is downhill. The slab is 1 thick,
        // which puts its surface 0.5 / cos(angle) above the centre: 0.58 at 30 degrees and 1.0 at
        // 60. The walker's start height below uses the same formula.
        scene.registry().get<TransformComponent>(ramp).rotation = {0, 0, c.degrees};
        // Start just above the surface over the ramp's centre.
        const Entity walker = addCharacter(scene, {0, 0.5f / std::cos(glm::radians(c.degrees)) + 0.05f, 0});
        PhysicsWorld world(scene);
        stepWorld(world, scene, 30);
        EXPECT_EQ(world.characterGrounded(walker), c.grounded);
        // Taken after half a second so that the drop from the starting gap does not count as
        // sliding.
        const float heightBefore = positionOf(scene, walker).y;
        stepWorld(world, scene, 30);
        if (c.grounded) {
            EXPECT_NEAR(positionOf(scene, walker).y, heightBefore, 0.01f) << "stands still";
            // Walking downhill (-x) keeps it on the slope rather than skipping off.
            world.moveCharacter(walker, {-2, 0, 0});
            // Airborne steps are counted one by one, since a check at the end would miss short
            // hops on the way down.
            int airborne = 0;
            for (int step = 0; step < 60; ++step) {
                stepWorld(world, scene, 1);
                airborne += world.characterGrounded(walker) ? 0 : 1;
            }
            EXPECT_EQ(airborne, 0);
            EXPECT_LT(positionOf(scene, walker).x, -1.5f);
        } else {
            EXPECT_LT(positionOf(scene, walker).y, heightBefore - 0.1f) << "slides down";
        }
    }
}

TEST(PhysicsCharacters, AMovingPlatformCarriesTheCharacter)
{
    Scene scene("platform");
    // Centre -0.25 plus half the thickness puts the platform's top at y = 0, just below the
    // walker's start.
    const Entity platform = addBox(scene, "platform", {0, -0.25f, 0}, {4, 0.5f, 4}, BodyMotion::Kinematic);
    const Entity walker = addCharacter(scene, {0, 0.02f, 0});
    PhysicsWorld world(scene);
    stepWorld(world, scene, 10);
    ASSERT_TRUE(world.characterGrounded(walker));
    for (int step = 0; step < 60; ++step) {
        // The order matters: the platform's new position must reach its world matrix before the
        // step reads it, and the second refresh carries the step's results into the matrices.
        // Sixty moves of 1.5 / 60 add up to 1.5 m, and the walker gets no move command of its own.
        positionOf(scene, platform).x += 1.5f * kStep;
        scene.updateWorldTransforms();
        world.step(kStep);
        scene.updateWorldTransforms();
    }
    EXPECT_NEAR(positionOf(scene, walker).x, 1.5f, 0.05f);
    EXPECT_TRUE(world.characterGrounded(walker));
}

TEST(PhysicsCharacters, MovingTheEntityPlacesTheCharacterOnlyBeyondTheThreshold)
{
    Scene scene("teleport");
    const Entity walker = addCharacter(scene, {0, 100, 0});
    PhysicsWorld world(scene);
    stepWorld(world, scene, 30); // falling at about 5 m/s

    // An edit of 0.05 mm is below the threshold, so the step overwrites it with the character's
    // own x. The 1 mm edit further down is above it and is taken over exactly.
    positionOf(scene, walker).x = 0.00005f;
    scene.updateWorldTransforms();
    float before = positionOf(scene, walker).y;
    stepWorld(world, scene, 1);
    EXPECT_EQ(positionOf(scene, walker).x, 0.0f) << "the character's own position wins";
    // After half a second of falling, one step covers about 0.084 m. A restarted fall would cover
    // only about 0.003 m, so this shows that the speed was kept.
    EXPECT_GT(before - positionOf(scene, walker).y, 0.08f) << "still falling fast";

    positionOf(scene, walker).x = 0.001f;
    scene.updateWorldTransforms();
    before = positionOf(scene, walker).y;
    stepWorld(world, scene, 1);
    EXPECT_EQ(positionOf(scene, walker).x, 0.001f);
    EXPECT_NEAR(before - positionOf(scene, walker).y, kGravity * kStep * kStep, 1e-3f)
        << "vertical speed restarts at 0";
}

TEST(PhysicsCharacters, ContactsAreRecordedOncePerStart)
{
    Scene scene("contacts");
    const Entity floor = addFloor(scene);
    const Entity gate = addCollider(scene, "gate", {3, 1, 0}, boxCollider({1, 2, 4}, true), std::nullopt);
    const Entity walker = addCharacter(scene, {0, 0.5f, 0});
    PhysicsWorld world(scene);

    std::size_t floorTouches = 0;
    std::size_t gateTouches = 0;
    // Contacts are taken after every step and added to totals that persist between runs, so each
    // expectation counts all touches since the world was built. A touch that was reported again on
    // every step would push the totals far above 1.
    auto run = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            world.step(kStep);
            scene.updateWorldTransforms();
            const auto pairs = world.takeContacts();
            floorTouches += countOrderedPair(pairs, walker, floor);
            gateTouches += countOrderedPair(pairs, walker, gate);
        }
    };
    run(60);
    EXPECT_EQ(floorTouches, 1u);
    ASSERT_TRUE(world.jumpCharacter(walker, 3.0f));
    // A jump at 3 m/s lasts about 0.61 s, or 37 steps, so the landing falls well within this run.
    run(90);
    EXPECT_EQ(floorTouches, 2u) << "landing again is a new touch";

    world.moveCharacter(walker, {3, 0, 0});
    // Two seconds at 3 m/s carry the walker right through the gate, which spans x = 2.5 to 3.5.
    // Walking keeps the floor contact, so the floor total must not grow.
    run(120);
    EXPECT_GT(positionOf(scene, walker).x, 4.0f) << "triggers do not block";
    EXPECT_EQ(gateTouches, 1u);
    EXPECT_EQ(floorTouches, 2u);
}

TEST(PhysicsCharacters, CharactersAreNotBodies)
{
    Scene scene("not a body");
    const Entity walker = addCharacter(scene, {0, 0, 0});
    PhysicsWorld world(scene);
    // The ray runs straight down through the capsule and still reports no hit, so ray queries
    // cannot be used to find characters.
    EXPECT_FALSE(world.raycast({0, 5, 0}, {0, -1, 0}, 10).has_value());
    EXPECT_EQ(world.linearVelocity(walker), glm::vec3(0.0f));
    EXPECT_FALSE(world.setLinearVelocity(walker, {1, 0, 0}));
    EXPECT_FALSE(world.addForce(walker, {1, 0, 0}, true));

    // The vertical 5 is dropped while the call still succeeds. One step then moves the walker 1 /
    // 60 m along x.
    EXPECT_TRUE(world.moveCharacter(walker, {1, 5, 0}));
    stepWorld(world, scene, 1);
    EXPECT_NEAR(positionOf(scene, walker).x, kStep, 1e-4f) << "only the horizontal part is kept";
    const Entity nobody = scene.createEntity("nobody");
    EXPECT_FALSE(world.moveCharacter(nobody, {1, 0, 0}));
    EXPECT_FALSE(world.jumpCharacter(nobody, 1.0f));
    EXPECT_FALSE(world.characterGrounded(nobody));
}

TEST(PhysicsCharacters, WalkingIntoALightCratePushesIt)
{
    Scene scene("push");
    addFloor(scene);
    const Entity crate = addBox(scene, "crate", {1.5f, 0.5f, 0}, {1, 1, 1}, BodyMotion::Dynamic);
    // The mass is set before the world is built, so the crate's body starts with it.
    scene.registry().get<RigidBodyComponent>(crate).mass = 5.0f;
    const Entity walker = addCharacter(scene, {0, 0.05f, 0});
    PhysicsWorld world(scene);
    stepWorld(world, scene, 30);
    world.moveCharacter(walker, {2, 0, 0});
    // The crate's near face is at x = 1, and passing 2.5 means it was pushed at least 1 m. The
    // walker could cover 4 m unhindered in this time.
    stepWorld(world, scene, 120);
    EXPECT_GT(positionOf(scene, crate).x, 2.5f);
}

} // namespace
} // namespace orvane::runtime_tests
