/*
 * Builds small scenes in code, runs a PhysicsWorld on them and compares entity transforms, body
 * counts, velocities and log lines with worked-out values. Components are mostly set before the
 * world is constructed, because construction already builds the bodies; later changes to the scene
 * are picked up by the next step. Results come back in two ways: through the entity's local
 * transform, which dynamic bodies overwrite while awake, and through queries such as raycast and
 * linearVelocity. Tilt and world positions are read from world matrices, so they are current only
 * after updateWorldTransforms, which stepWorld calls after every step.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/trigonometric.hpp>

#include "services/physics/PhysicsScenes.h"

namespace orvane::runtime_tests {
namespace {

// Degrees between the entity's up axis and the world's: how far it is tipped over.
// Bullet's impacts may turn a landing box about the vertical a little; that is free.
float tiltDegrees(const Scene& scene, Entity entity)
{
    // Column 1 of the world matrix is the entity's y axis, still carrying its scale; normalising
    // leaves the direction, whose y is the cosine of the tilt. An upright box gives 1 and 0
    // degrees, one lying on its side gives 0 and 90 degrees.
    const glm::vec3 up = glm::normalize(glm::vec3(scene.worldMatrix(entity)[1]));
    // Rounding can leave up.y a hair above 1, where acos returns NaN and the comparison in the
    // test would fail for an upright box.
    return glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f)));
}

TEST(PhysicsBodies, BodiesMirrorCollidersAsTheyComeAndGo)
{
    Scene scene("bodies");
    const Entity onlyBody = scene.createEntity("only a rigid body");
    // A rigid body without a collider has no shape to simulate, so it neither counts as a collider
    // here nor adds to the body count below.
    scene.registry().emplace<RigidBodyComponent>(onlyBody);
    EXPECT_FALSE(PhysicsWorld::sceneHasColliders(scene));

    const Entity floor = addFloor(scene);
    const Entity crate = addBox(scene, "crate", {0, 3, 0}, {1, 1, 1}, BodyMotion::Dynamic);
    const Entity walker = scene.createEntity("walker");
    scene.registry().emplace<CharacterControllerComponent>(walker);
    EXPECT_TRUE(PhysicsWorld::sceneHasColliders(scene));

    test::LogCapture log;
    PhysicsWorld world(scene);
    // The two bodies are the floor and the crate; the walker is counted apart, as a character.
    EXPECT_EQ(world.bodyCount(), 2u);
    EXPECT_EQ(world.characterCount(), 1u);
    EXPECT_EQ(countLogged(log, LogLevel::Info, "world created with 2 bodies, 1 characters (1 worker threads)"), 1u);

    // One collider goes and another arrives between steps, so the count is 2 before and after. The
    // raycasts below tell the difference: the ray at x = 5 meets the new box, and the one at x = 0
    // passes where the crate was and reaches the floor.
    scene.registry().remove<ColliderComponent>(crate);
    scene.destroyEntity(walker);
    const Entity late = addBox(scene, "late", {5, 3, 0}, {1, 1, 1}, BodyMotion::Dynamic);
    world.step(kStep);
    EXPECT_EQ(world.bodyCount(), 2u);
    EXPECT_EQ(world.characterCount(), 0u);
    ASSERT_TRUE(world.raycast({5, 10, 0}, {0, -1, 0}, 20).has_value());
    EXPECT_EQ(world.raycast({5, 10, 0}, {0, -1, 0}, 20)->entity, late);
    EXPECT_EQ(world.raycast({0, 10, 0}, {0, -1, 0}, 20)->entity, floor);
}

TEST(PhysicsBodies, ADroppedBoxRestsOnAStaticBoxAndThenSleeps)
{
    Scene scene("rest");
    addFloor(scene);
    const Entity crate = addBox(scene, "crate", {0, 3, 0}, {1, 1, 1}, BodyMotion::Dynamic);
    PhysicsWorld world(scene);

    // -1 means not seen yet; both hold step indices, so their difference is a time in steps.
    int restedAt = -1;
    int sleptAt = -1;
    for (int step = 0; step < 600 && sleptAt < 0; ++step) {
        // A moved entity is overwritten only while its body is awake.
        positionOf(scene, crate).x = 100.0f;
        world.step(kStep);
        scene.updateWorldTransforms();
        // Exact comparison is right here: a sleeping body writes nothing back, so the 100 set
        // before the step is still there bit for bit.
        if (positionOf(scene, crate).x == 100.0f) {
            sleptAt = step;
            break;
        }
        // Low speed alone is not rest, since a bouncing box is also slow at the top of its bounce.
        // The height limit sits just above the resting centre at 0.5.
        if (restedAt < 0 && glm::length(world.linearVelocity(crate)) < 0.01f && positionOf(scene, crate).y < 0.6f) {
            restedAt = step;
        }
    }
    ASSERT_GE(restedAt, 0);
    ASSERT_GE(sleptAt, 0);
    EXPECT_LE(sleptAt - restedAt, 120) << "should sleep within 2 s of resting";
    // Only y is checked, because x still holds the 100 that the loop wrote when it found the body
    // asleep.
    EXPECT_NEAR(positionOf(scene, crate).y, 0.5f, 0.02f);
    EXPECT_LT(tiltDegrees(scene, crate), 0.5f);
}

TEST(PhysicsBodies, FreeFallFollowsHalfGTSquaredTimesTheGravityFactor)
{
    // Sixty steps are one second, so the expected drops are 4.905, 2.4525 and 0 units.
    for (const float factor : {1.0f, 0.5f, 0.0f}) {
        SCOPED_TRACE(factor);
        Scene scene("fall");
        const Entity ball = addCollider(scene, "ball", {0, 100, 0}, sphereCollider(0.5f), BodyMotion::Dynamic);
        auto& body = scene.registry().get<RigidBodyComponent>(ball);
        // Damping would slow the ball and make it fall short of the formula.
        body.linearDamping = 0.0f;
        body.gravityFactor = factor;
        PhysicsWorld world(scene);
        stepWorld(world, scene, 60);
        const float expected = 0.5f * 9.81f * factor;
        // The 2% leaves room for stepping: updating velocity before position gives 9.81 * 1830 /
        // 3600 = 4.987 instead of 4.905, about 1.7% more. The 1e-4 keeps the tolerance above zero
        // when the factor is 0.
        EXPECT_NEAR(100.0f - positionOf(scene, ball).y, expected, 0.02f * expected + 1e-4f);
    }
}

TEST(PhysicsBodies, SetGravityTurnsTheFall)
{
    Scene scene("gravity");
    const Entity ball = addCollider(scene, "ball", {0, 0, 0}, sphereCollider(0.5f), BodyMotion::Dynamic);
    scene.registry().get<RigidBodyComponent>(ball).linearDamping = 0.0f;
    PhysicsWorld world(scene);
    world.setGravity({2.0f, 0.0f, 0.0f});
    world.setGravity({0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f}); // ignored
    stepWorld(world, scene, 60);
    // 2 m/s^2 for one second gives 2 m/s. The unchanged y below shows that the default gravity is
    // gone and that the NaN vector did not replace the one set before it.
    EXPECT_NEAR(world.linearVelocity(ball).x, 2.0f, 0.01f);
    EXPECT_NEAR(positionOf(scene, ball).y, 0.0f, 1e-4f);
}

TEST(PhysicsBodies, AnOffsetShapeRestsAtItsCentreAndTheEntityKeepsTheOffset)
{
    Scene scene("offset");
    addFloor(scene);
    ColliderComponent collider = boxCollider({1, 1, 1});
    collider.offset = {0, 2, 0};
    const Entity crate = addCollider(scene, "crate", {0, 1, 0}, collider, BodyMotion::Dynamic);
    // Scale applies to both size and offset: the box becomes 2 units wide and its centre starts at
    // 1 + 2 * 2 = 5. The entity's origin has no shape of its own, so it can end up below the
    // floor.
    scene.registry().get<TransformComponent>(crate).scale = glm::vec3(2.0f);
    PhysicsWorld world(scene);
    stepWorld(world, scene, 180);
    // A 2-unit box resting on the floor has its centre at 1; the offset is 2 * 2 above the origin.
    EXPECT_NEAR(positionOf(scene, crate).y, 1.0f - 4.0f, 0.02f);
    EXPECT_LT(tiltDegrees(scene, crate), 0.5f);
}

TEST(PhysicsBodies, WriteBackIsInTheSpaceOfARotatedScaledParent)
{
    Scene scene("parented");
    addFloor(scene);
    const Entity parent = scene.createEntity("parent");
    auto& parentTransform = scene.registry().get<TransformComponent>(parent);
    parentTransform.position = {10, 0, 0};
    // Rotation is in degrees. The child's (1, 5, 0) is scaled to (2, 10, 0), turned about y to (0,
    // 10, -2) and then moved by the parent's position to (10, 10, -2).
    parentTransform.rotation = {0, 90, 0};
    parentTransform.scale = glm::vec3(2.0f);
    // Local (1, 5, 0) under the parent is world (10, 10, -2); the half-size box is 1 unit in the world.
    const Entity child = addBox(scene, "child", {1, 5, 0}, {0.5f, 0.5f, 0.5f}, BodyMotion::Dynamic, parent);
    scene.updateWorldTransforms();
    PhysicsWorld world(scene);
    stepWorld(world, scene, 240);

    const glm::vec3 landed = worldPosition(scene, child);
    EXPECT_NEAR(landed.x, 10.0f, 0.05f);
    EXPECT_NEAR(landed.y, 0.5f, 0.02f);
    EXPECT_NEAR(landed.z, -2.0f, 0.05f);
    EXPECT_LT(tiltDegrees(scene, child), 0.5f);
    // The local transform is what the parent turns into that pose.
    const glm::mat4 parentWorld = scene.worldMatrix(parent);
    const glm::vec3 local = positionOf(scene, child);
    // Undoing the parent's matrix gives the local position that must have been written. For y that
    // is the world height 0.5 divided by the parent's scale 2, hence 0.25 below.
    const glm::vec3 expectedLocal(glm::inverse(parentWorld) * glm::vec4(landed, 1.0f));
    EXPECT_NEAR(local.x, expectedLocal.x, 1e-4f);
    EXPECT_NEAR(local.y, 0.25f, 0.01f);
    EXPECT_NEAR(local.z, expectedLocal.z, 1e-4f);
    // Upright in the world: about y only in the parent's frame too.
    const glm::vec3 rotation = scene.registry().get<TransformComponent>(child).rotation;
    EXPECT_NEAR(rotation.x, 0.0f, 0.5f);
    EXPECT_NEAR(rotation.z, 0.0f, 0.5f);
    // The write-back leaves scales alone: the parent's 2 times the child's 1.
    const glm::vec3 worldX(scene.worldMatrix(child)[0]);
    // The length of column 0 is the world scale along x.
    EXPECT_NEAR(glm::length(worldX), 2.0f, 1e-4f);
}

TEST(PhysicsBodies, AKinematicBodyFollowsItsEntityAndPushesADynamicOne)
{
    Scene scene("kinematic");
    addFloor(scene);
    const Entity pusher = addBox(scene, "pusher", {-3, 0.5f, 0}, {1, 1, 1}, BodyMotion::Kinematic);
    const Entity crate = addBox(scene, "crate", {0, 0.5f, 0}, {1, 1, 1}, BodyMotion::Dynamic);
    PhysicsWorld world(scene);
    // Half a second to settle, so that crateStart is not taken while the crate is still adjusting
    // to the floor.
    stepWorld(world, scene, 30);
    const float crateStart = positionOf(scene, crate).x;

    for (int step = 0; step < 120; ++step) {
        // 3 units a second for two seconds moves the pusher from -3 to 3.
        positionOf(scene, pusher).x += 3.0f * kStep;
        // Refreshed before the step so the world matrix already holds the new position when the
        // step runs, and again afterwards for what the step wrote to the crate.
        scene.updateWorldTransforms();
        world.step(kStep);
        scene.updateWorldTransforms();
    }
    EXPECT_NEAR(positionOf(scene, pusher).x, 3.0f, 1e-3f);
    // The entity's own x only shows that nothing overwrote it; the ray shows that the body in the
    // world went along.
    const auto hit = world.raycast({3, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->entity, pusher);
    // The pusher's front face ends at 3.5, so a 1-unit crate ahead of it has its centre near 4.
    // The limit is loose on purpose, as the crate may also slide.
    EXPECT_GT(positionOf(scene, crate).x, crateStart + 2.0f);
}

TEST(PhysicsBodies, ForcesImpulsesAndVelocitiesReachOnlyDynamicBodies)
{
    Scene scene("commands");
    const Entity still = addBox(scene, "static", {0, 0, 0}, {1, 1, 1}, BodyMotion::Static);
    // nullopt leaves out the rigid body component altogether, unlike the static box above, which
    // has one.
    const Entity bare = addBox(scene, "no rigid body", {3, 0, 0}, {1, 1, 1}, std::nullopt);
    const Entity moved = addBox(scene, "kinematic", {6, 0, 0}, {1, 1, 1}, BodyMotion::Kinematic);
    const Entity free = addBox(scene, "dynamic", {9, 0, 0}, {1, 1, 1}, BodyMotion::Dynamic);
    const Entity nothing = scene.createEntity("no collider");
    auto& freeBody = scene.registry().get<RigidBodyComponent>(free);
    freeBody.mass = 2.0f;
    freeBody.gravityFactor = 0.0f;
    freeBody.linearDamping = 0.0f;
    PhysicsWorld world(scene);

    for (const Entity refused : {still, bare, moved, nothing}) {
        SCOPED_TRACE(scene.nameOf(refused));
        // The last argument picks the kind of push: false is a force acting over the next step,
        // true an impulse that changes the velocity at once.
        EXPECT_FALSE(world.addForce(refused, {1, 0, 0}, false));
        EXPECT_FALSE(world.addForce(refused, {1, 0, 0}, true));
        EXPECT_FALSE(world.setLinearVelocity(refused, {1, 0, 0}));
        // An entity with no dynamic body reads as zero velocity rather than as an error.
        EXPECT_EQ(world.linearVelocity(refused), glm::vec3(0.0f));
    }

    EXPECT_TRUE(world.addForce(free, {4, 0, 0}, true)); // 4 N s on 2 kg
    // Checked before any step, because an impulse shows in the velocity immediately: 4 / 2 = 2
    // m/s.
    EXPECT_NEAR(world.linearVelocity(free).x, 2.0f, 1e-5f);
    EXPECT_TRUE(world.addForce(free, {0, 120, 0}, false)); // 60 m/s^2 for one step
    world.step(kStep);
    // A force needs the step to act: 120 N / 2 kg * 1/60 s = 1 m/s.
    EXPECT_NEAR(world.linearVelocity(free).y, 1.0f, 1e-3f);
    // Values that are not finite are refused even for a dynamic body.
    EXPECT_FALSE(world.addForce(free, {std::numeric_limits<float>::infinity(), 0, 0}, true));

    EXPECT_TRUE(world.setLinearVelocity(free, {0, 0, 3}));
    EXPECT_NEAR(world.linearVelocity(free).z, 3.0f, 1e-5f);
    EXPECT_TRUE(world.setLinearVelocity(free, {1000, 0, 0}));
    // The call succeeds but the speed is capped, so 1000 reads back as 500.
    EXPECT_NEAR(glm::length(world.linearVelocity(free)), 500.0f, 1e-2f);
}

TEST(PhysicsBodies, BadComponentValuesAreSkippedOrDefaultedWithOneWarningEach)
{
    Scene scene("bad values");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Entity lost = addBox(scene, "lost", {nan, 0, 0}, {1, 1, 1}, BodyMotion::Dynamic);
    const Entity flat = addBox(scene, "flat", {0, 0, 0}, {1, nan, 1}, BodyMotion::Dynamic);
    const Entity odd = addBox(scene, "odd motion", {0, 10, 0}, {1, 1, 1}, BodyMotion::Static);
    // Set after addBox and before the world is built, with a number outside the enum's named
    // values, as damaged scene data might hold.
    scene.registry().get<RigidBodyComponent>(odd).motion = static_cast<BodyMotion>(9);
    ColliderComponent oddShape = boxCollider({2, 2, 2});
    oddShape.shape = static_cast<ColliderShape>(-3);
    const Entity shaped = addCollider(scene, "odd shape", {10, 0, 0}, oddShape, std::nullopt);

    test::LogCapture log;
    PhysicsWorld world(scene);
    stepWorld(world, scene, 30);
    // Only the two with a usable fallback get a body; 'lost' and 'flat' have NaN in their position
    // or size, for which nothing is substituted. The counts of 1 below cover construction and 30
    // steps, so the warnings do not repeat.
    EXPECT_EQ(world.bodyCount(), 2u);
    EXPECT_EQ(countLogged(log, LogLevel::Warn, "'lost'"), 1u);
    EXPECT_EQ(countLogged(log, LogLevel::Warn, "'flat'"), 1u);
    EXPECT_EQ(countLogged(log, LogLevel::Warn, "'odd motion' has an unknown motion type 9; using Dynamic"), 1u);
    EXPECT_EQ(countLogged(log, LogLevel::Warn, "'odd shape' has an unknown collider shape -3; using Box"), 1u);
    // Half a second of fall is about 1.2 units, from 10 to about 8.8.
    EXPECT_LT(positionOf(scene, odd).y, 9.0f) << "treated as dynamic, it falls";
    const auto hit = world.raycast({10, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->entity, shaped);
    // The fallback box keeps its size of 2, so its top is at y = 1, 4 units below the ray's origin
    // at 5.
    EXPECT_NEAR(hit->distance, 4.0f, 1e-3f);

    // Repairing the value is enough: the next step builds the missing body, while 'flat' stays out
    // and the count becomes 3.
    positionOf(scene, lost).x = 20.0f;
    scene.updateWorldTransforms();
    world.step(kStep);
    EXPECT_EQ(world.bodyCount(), 3u) << "built once its values are finite";
    (void)flat;
}

TEST(PhysicsBodies, TheBodyLimitIsReportedOnceUntilTheCountChanges)
{
    Scene scene("crowd");
    const std::size_t count = PhysicsWorld::kMaxBodies + 2;
    std::vector<Entity> entities;
    entities.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Rows of 256 boxes, 2 units apart, so these 1-unit boxes never touch; box 257 stands at
        // (2, 0, 2). Without rigid bodies they also stay put.
        entities.push_back(addBox(scene, "b" + std::to_string(i), {float(i % 256) * 2.0f, 0, float(i / 256) * 2.0f},
                                  {1, 1, 1}, std::nullopt));
    }
    test::LogCapture log;
    PhysicsWorld world(scene);
    EXPECT_EQ(world.bodyCount(), PhysicsWorld::kMaxBodies);
    // The same two colliders are still waiting, so these steps must not log the error again.
    world.step(kStep);
    world.step(kStep);
    EXPECT_EQ(countLogged(log, LogLevel::Error, "(body limit reached?)"), 1u);

    // The first two colliders wait (the registry's view visits the newest first).
    scene.destroyEntity(entities.back());
    world.step(kStep); // the freed place goes to a waiting collider
    world.step(kStep);
    // One waiting collider took the freed place and one is still left over. The count is full
    // again, and the changed situation is reported one more time, not once per step.
    EXPECT_EQ(world.bodyCount(), PhysicsWorld::kMaxBodies);
    EXPECT_EQ(countLogged(log, LogLevel::Error, "(body limit reached?)"), 2u);
}

} // namespace
} // namespace orvane::runtime_tests
