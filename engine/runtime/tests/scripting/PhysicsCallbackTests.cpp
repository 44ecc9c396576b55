/*
 * Checks the physics entries of the script API table against a real physics world. The fixture
 * builds a scene with a static floor, a dynamic box on the probe entity and a character, creates
 * the world from it and gives that to the runner. The tests call the table and compare its answers
 * with known geometry, or step the world themselves where time has to pass. Refused calls answer
 * 0, but some calls also use 0 as an ordinary answer.
 */
#include <gtest/gtest.h>

#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/scene/PhysicsComponents.h>

#include "scripting/CallbackFixture.h"
#include "services/physics/PhysicsScenes.h"

namespace orvane::test {
namespace {

using runtime_tests::addBox;
using runtime_tests::addFloor;

class PhysicsCallbacks : public CallbackTest {
protected:
    PhysicsCallbacks()
    {
        floor = addFloor(scene);
        scene.registry().get<TransformComponent>(probe).position = {0.0f, 5.0f, 0.0f};
        scene.registry().emplace<ColliderComponent>(probe, runtime_tests::boxCollider({1.0f, 1.0f, 1.0f}));
        scene.registry().emplace<RigidBodyComponent>(probe);
        walker = scene.createEntity("walker");
        scene.registry().get<TransformComponent>(walker).position = {5.0f, 1.0f, 0.0f};
        scene.registry().emplace<CharacterControllerComponent>(walker);
        // The world is built last, from a scene whose entities have their components and
        // up-to-date world transforms.
        scene.updateWorldTransforms();
        world = std::make_unique<PhysicsWorld>(scene);
        runner.setPhysics(world.get());
    }

    Entity floor;
    Entity walker;
    // Owned here, with a plain pointer passed to the runner. A test can therefore detach the world
    // from the runner and still question it directly.
    std::unique_ptr<PhysicsWorld> world;
};

TEST_F(PhysicsCallbacks, VelocitiesAndForcesReachDynamicBodies)
{
    // Filled with 9 so that the zero read below must have been written by the call.
    float velocity[3] = {9.0f, 9.0f, 9.0f};
    EXPECT_EQ(api->getVelocity(user(), probeHandle(), velocity), 1);
    EXPECT_EQ(velocity[0], 0.0f);
    const float east[3] = {2.0f, 0.0f, 0.0f};
    EXPECT_EQ(api->setVelocity(user(), probeHandle(), east), 1);
    // No step runs between setting and reading, so the new velocity has to be visible at once.
    EXPECT_EQ(api->getVelocity(user(), probeHandle(), velocity), 1);
    EXPECT_NEAR(velocity[0], 2.0f, 1e-4f);
    const float up[3] = {0.0f, 10.0f, 0.0f};
    // Mode 1 changes the velocity immediately, like an impulse. Mode 0 is just checked for being
    // accepted, since no step follows in which a force could act.
    EXPECT_EQ(api->addForce(user(), probeHandle(), up, 1), 1);
    EXPECT_EQ(api->getVelocity(user(), probeHandle(), velocity), 1);
    EXPECT_GT(velocity[1], 5.0f);
    EXPECT_EQ(api->addForce(user(), probeHandle(), up, 0), 1);

    // The static floor has no dynamic body; null vectors are refused.
    EXPECT_EQ(api->setVelocity(user(), handleOf(floor), east), 0);
    EXPECT_EQ(api->addForce(user(), handleOf(floor), up, 1), 0);
    EXPECT_EQ(api->getVelocity(user(), probeHandle(), nullptr), 0);
    EXPECT_EQ(api->setVelocity(user(), probeHandle(), nullptr), 0);
    EXPECT_EQ(api->addForce(user(), probeHandle(), nullptr, 1), 0);
}

TEST_F(PhysicsCallbacks, RaysReportTheNearestHit)
{
    const float origin[3] = {0.0f, 10.0f, 0.0f};
    const float down[3] = {0.0f, -1.0f, 0.0f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    script::RayHit hit;
    // The box is one unit high and centred at y = 5, so its top is at 5.5, and a ray from y = 10
    // meets it after 4.5. The floor lies below on the same line and must not be the one reported.
    EXPECT_EQ(api->raycast(user(), origin, down, 100.0f, &hit), 1);
    EXPECT_EQ(hit.entity, probeHandle());
    EXPECT_NEAR(hit.point.y, 5.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

    // A miss leaves the result with its initial values, so the entity is still kNoEntity.
    script::RayHit untouched;
    EXPECT_EQ(api->raycast(user(), origin, up, 100.0f, &untouched), 0);
    EXPECT_EQ(untouched.entity, script::kNoEntity);
    EXPECT_EQ(api->raycast(user(), nullptr, down, 100.0f, &hit), 0);
    EXPECT_EQ(api->raycast(user(), origin, nullptr, 100.0f, &hit), 0);
    EXPECT_EQ(api->raycast(user(), origin, down, 100.0f, nullptr), 0);
}

TEST_F(PhysicsCallbacks, CharactersVehiclesAndRagdolls)
{
    const float walk[3] = {1.0f, 0.0f, 0.0f};
    // Operation 0 walks and 1 jumps, and both need their values; 2 asks whether the character
    // stands on the ground. The probe has a rigid body but no character controller, so it is
    // refused.
    EXPECT_EQ(api->character(user(), handleOf(walker), 0, walk), 1);
    EXPECT_EQ(api->character(user(), handleOf(walker), 0, nullptr), 0);
    EXPECT_EQ(api->character(user(), handleOf(walker), 1, nullptr), 0);
    EXPECT_EQ(api->character(user(), probeHandle(), 0, walk), 0);
    // The walker needs these steps to settle on the floor, otherwise the ground check and the jump
    // after it would have nothing to stand on.
    for (int step = 0; step < 30; ++step) {
        world->step(runtime_tests::kStep);
    }
    EXPECT_EQ(api->character(user(), handleOf(walker), 2, nullptr), 1);
    const float jump[1] = {5.0f};
    EXPECT_EQ(api->character(user(), handleOf(walker), 1, jump), 1);

    const float drive[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // The probe is no vehicle: driving it is refused, yet asking for its speed succeeds with 0,
    // and the output pointer may be null.
    EXPECT_EQ(api->vehicle(user(), probeHandle(), 0, drive, nullptr), 0);
    float speed = 9.0f;
    EXPECT_EQ(api->vehicle(user(), probeHandle(), 1, nullptr, &speed), 1);
    EXPECT_EQ(speed, 0.0f);
    EXPECT_EQ(api->vehicle(user(), probeHandle(), 1, nullptr, nullptr), 1);

    scene.registry().emplace<RagdollComponent>(walker);
    // The answer is the ragdoll's state after the call. Operation 2 finds it inactive, 1 switches
    // it on, and 5 changes nothing and reports it as still active. The 0 after operation 0
    // therefore means switched off, not refused.
    EXPECT_EQ(api->ragdoll(user(), handleOf(walker), 2), 0);
    EXPECT_EQ(api->ragdoll(user(), handleOf(walker), 1), 1);
    EXPECT_TRUE(scene.registry().get<RagdollComponent>(walker).active);
    EXPECT_EQ(api->ragdoll(user(), handleOf(walker), 5), 1);
    EXPECT_EQ(api->ragdoll(user(), handleOf(walker), 0), 0);
    EXPECT_EQ(api->ragdoll(user(), probeHandle(), 1), 0);
}

TEST_F(PhysicsCallbacks, DeadHandlesAndAMissingWorldAnswerNothing)
{
    const float v[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float out[3] = {};
    // Shared by both situations below. Reading the speed of the live probe answers 1 when a world
    // is set, so a 0 here comes from the dead handle or the missing world.
    const auto refused = [&](std::uint64_t e) {
        EXPECT_EQ(api->getVelocity(user(), e, out), 0);
        EXPECT_EQ(api->setVelocity(user(), e, v), 0);
        EXPECT_EQ(api->addForce(user(), e, v, 1), 0);
        EXPECT_EQ(api->character(user(), e, 0, v), 0);
        EXPECT_EQ(api->vehicle(user(), e, 1, nullptr, out), 0);
    };
    for (const std::uint64_t dead : deadHandles()) {
        SCOPED_TRACE(dead);
        refused(dead);
        EXPECT_EQ(api->ragdoll(user(), dead, 1), 0);
    }
    runner.setPhysics(nullptr);
    refused(probeHandle());
    script::RayHit hit;
    EXPECT_EQ(api->raycast(user(), v, v, 10.0f, &hit), 0);
    // The handle was valid in the second round, so the body itself is asked whether any refused
    // call reached it.
    EXPECT_EQ(world->linearVelocity(probe), glm::vec3(0.0f));
}

} // namespace
} // namespace orvane::test
