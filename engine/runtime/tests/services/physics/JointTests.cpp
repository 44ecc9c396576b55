/*
 * Checks joints on two levels: first the conversion of a joint component into clamped settings,
 * then the motion of bodies that those joints connect. The simulated tests attach the component
 * before building the world, step it, and measure angles or distances from world matrices. Some
 * then edit the component or remove a body to see that the running world follows. Joints that
 * cannot be built are observed through the joint count and captured log messages.
 */
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <orvane/core/MathUtils.h>
#include <orvane/runtime/JointSettings.h>

#include "services/physics/PhysicsScenes.h"

namespace orvane::runtime_tests {
namespace {

// Both vectors are in the local space of the entity that carries the joint. No connected entity is
// named, so the joint holds the body to the world.
JointComponent hinge(const glm::vec3& anchor, const glm::vec3& axis)
{
    JointComponent joint;
    joint.type = JointType::Hinge;
    joint.anchor = anchor;
    joint.axis = axis;
    return joint;
}

// Degrees the entity has turned about the world z axis (its x axis's climb).
float rollDegrees(const Scene& scene, Entity entity)
{
    // Column 0 of the world matrix is the direction of the local x axis. A uniform positive scale
    // cancels in atan2, and the result wraps at 180 degrees.
    const glm::vec3 x(scene.worldMatrix(entity)[0]);
    return glm::degrees(std::atan2(x.y, x.x));
}

// Degrees the entity has turned about the world y axis.
float yawDegrees(const Scene& scene, Entity entity)
{
    // A positive turn about y moves x towards -z, hence the minus sign. The result wraps at 180
    // degrees, so the tests keep their turns smaller.
    const glm::vec3 x(scene.worldMatrix(entity)[0]);
    return glm::degrees(std::atan2(-x.z, x.x));
}

TEST(JointSettings, ClampsLimitsDistancesSpringsAndMotors)
{
    struct Case {
        std::string name;
        JointComponent joint;
        JointSettings expected;
    };
    const auto with = [](JointType type, auto change) {
        JointComponent joint;
        joint.type = type;
        change(joint);
        return joint;
    };
    // Fields not set here keep their JointSettings defaults. The loop compares limits, distances
    // and spring for every case, so a hinge case also requires its distances and spring to be at
    // those defaults.
    const auto settings = [](JointType type, float minLimit, float maxLimit) {
        JointSettings s;
        s.type = type;
        s.minLimit = minLimit;
        s.maxLimit = maxLimit;
        return s;
    };
    const auto distance = [](float minDistance, float maxDistance, float spring) {
        JointSettings s;
        s.type = JointType::Distance;
        s.minDistance = minDistance;
        s.maxDistance = maxDistance;
        s.springHz = spring;
        return s;
    };
    // The pose at creation counts as 0 and must stay inside the limits, so the minimum is held at
    // or below 0 and the maximum at or above it: 20 to 30 degrees becomes 0 to 30. Hinge limits
    // also change from degrees to radians and stop at half a turn, while slider limits stay in
    // their own unit.
    const std::vector<Case> cases = {
        {"hinge min above 0 becomes 0",
         with(JointType::Hinge, [](JointComponent& j) { j.limits = true, j.minLimit = 20, j.maxLimit = 30; }),
         settings(JointType::Hinge, 0.0f, glm::radians(30.0f))},
        {"hinge max below 0 becomes 0",
         with(JointType::Hinge, [](JointComponent& j) { j.limits = true, j.minLimit = -30, j.maxLimit = -20; }),
         settings(JointType::Hinge, glm::radians(-30.0f), 0.0f)},
        {"hinge beyond half a turn",
         with(JointType::Hinge, [](JointComponent& j) { j.limits = true, j.minLimit = -200, j.maxLimit = 200; }),
         settings(JointType::Hinge, -kPi, kPi)},
        {"hinge without limits turns freely",
         with(JointType::Hinge, [](JointComponent& j) { j.minLimit = 20, j.maxLimit = 30; }),
         settings(JointType::Hinge, -kPi, kPi)},
        {"slider min above 0 becomes 0",
         with(JointType::Slider, [](JointComponent& j) { j.limits = true, j.minLimit = 0.5f, j.maxLimit = 2; }),
         settings(JointType::Slider, 0.0f, 2.0f)},
        {"slider without limits slides freely", with(JointType::Slider, [](JointComponent&) {}),
         settings(JointType::Slider, -FLT_MAX, FLT_MAX)},
        {"distance max 0 takes the distance at creation",
         with(JointType::Distance, [](JointComponent& j) { j.minDistance = 1, j.maxDistance = 0; }),
         distance(1.0f, JointSettings::kDistanceAtCreation, 0.0f)},
        {"distance max below min becomes min",
         with(JointType::Distance, [](JointComponent& j) { j.minDistance = 3, j.maxDistance = 2; }),
         distance(3.0f, 3.0f, 0.0f)},
        {"negative distance and spring become 0",
         with(JointType::Distance, [](JointComponent& j) { j.minDistance = -1, j.maxDistance = 2, j.spring = -4; }),
         distance(0.0f, 2.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JointSettings s = jointSettings(c.joint);
        EXPECT_EQ(s.type, c.expected.type);
        EXPECT_FLOAT_EQ(s.minLimit, c.expected.minLimit);
        EXPECT_FLOAT_EQ(s.maxLimit, c.expected.maxLimit);
        EXPECT_FLOAT_EQ(s.minDistance, c.expected.minDistance);
        EXPECT_FLOAT_EQ(s.maxDistance, c.expected.maxDistance);
        EXPECT_FLOAT_EQ(s.springHz, c.expected.springHz);
        EXPECT_TRUE(s.finite);
    }
    // The cases are picked by position: index 2 is the hinge clamped to a full turn and index 0
    // the one limited to 0 to 30 degrees. Inserting a case before them changes what is checked.
    EXPECT_TRUE(isFreeRange(jointSettings(cases[2].joint)));
    EXPECT_FALSE(isFreeRange(jointSettings(cases[0].joint)));

    // Motor speed is converted from degrees to radians per second, so 90 becomes pi / 2. A
    // negative force becomes 0, which leaves the motor without drive.
    JointComponent motor = hinge({}, {0, 1, 0});
    motor.motorSpeed = 90.0f;
    motor.motorForce = -5.0f;
    EXPECT_FLOAT_EQ(jointSettings(motor).motorSpeed, kPi / 2.0f);
    EXPECT_FLOAT_EQ(jointSettings(motor).motorForce, 0.0f);

    JointComponent odd;
    odd.type = static_cast<JointType>(9);
    // Bad input is reported by flags instead of being rejected here: an unknown type is replaced
    // by Hinge and marked, and a value that is not finite clears the finite flag. The world
    // decides what to do with them.
    EXPECT_FALSE(jointSettings(odd).knownType);
    EXPECT_EQ(jointSettings(odd).type, JointType::Hinge);
    odd.anchor.x = NAN;
    EXPECT_FALSE(jointSettings(odd).finite);
}

// A bar of 1 x 0.2 x 0.2 hinged at its left end to the world, about z: gravity swings
// its free end down, which is a negative turn.
TEST(Joints, AHingeStaysWithinItsClampedRange)
{
    struct Case {
        float minLimit;
        float maxLimit;
        float lowest; // degrees the bar may reach, after clamping
    };
    // Unlimited, the bar would swing towards -90 degrees, so it comes to rest on its lower limit.
    // Limits of 20 to 45 become 0 to 45 and hold it level, while -30 to -10 becomes -30 to 0, so
    // the bar starts inside its range and drops to -30.
    for (const Case c : {Case{-45, 45, -45}, Case{20, 45, 0}, Case{-30, -10, -30}}) {
        SCOPED_TRACE(testing::Message() << "limits " << c.minLimit << ".." << c.maxLimit);
        Scene scene("hinge");
        const Entity bar = addBox(scene, "bar", {0, 5, 0}, {1, 0.2f, 0.2f}, BodyMotion::Dynamic);
        JointComponent joint = hinge({-0.5f, 0, 0}, {0, 0, 1});
        joint.limits = true;
        joint.minLimit = c.minLimit;
        joint.maxLimit = c.maxLimit;
        scene.registry().emplace<JointComponent>(bar, joint);
        PhysicsWorld world(scene);
        EXPECT_EQ(world.jointCount(), 1u);

        float lowest = 0.0f;
        for (int step = 0; step < 120; ++step) {
            stepWorld(world, scene, 1);
            // The lowest angle is tracked on every step because a swing past the limit could be
            // over by the last one.
            lowest = std::min(lowest, rollDegrees(scene, bar));
        }
        EXPECT_GE(lowest, c.lowest - 2.0f);
        EXPECT_NEAR(rollDegrees(scene, bar), c.lowest, 2.0f);
        // The hinge holds the anchor where it was.
        const glm::vec3 anchor(scene.worldMatrix(bar) * glm::vec4(-0.5f, 0, 0, 1));
        // The local anchor (-0.5, 0, 0) started at world (-0.5, 5, 0), and it must still be there
        // however far the bar has turned.
        EXPECT_NEAR(glm::length(anchor - glm::vec3(-0.5f, 5, 0)), 0.0f, 0.02f);
    }
}

TEST(Joints, AHingeMotorTurnsAtItsSpeedOnlyWhileItHasForce)
{
    Scene scene("motor");
    const Entity wheel = addBox(scene, "wheel", {0, 2, 0}, {1, 0.2f, 1}, BodyMotion::Dynamic);
    // Without gravity, the motor is the only thing that can turn the wheel.
    scene.registry().get<RigidBodyComponent>(wheel).gravityFactor = 0.0f;
    JointComponent joint = hinge({}, {0, 1, 0});
    joint.motorSpeed = 90.0f; // degrees per second, about +y
    joint.motorForce = 0.0f;
    scene.registry().emplace<JointComponent>(wheel, joint);
    PhysicsWorld world(scene);

    stepWorld(world, scene, 30);
    EXPECT_NEAR(yawDegrees(scene, wheel), 0.0f, 0.1f) << "no force, no drive";

    // The component is edited while the world is running, and the following steps must pick up the
    // new force.
    scene.registry().get<JointComponent>(wheel).motorForce = 50.0f;
    stepWorld(world, scene, 30);
    // The speed is measured over 6 steps, or 0.1 s, after half a second of running up, so the
    // acceleration does not lower the average. At 90 degrees per second that is a turn of 9
    // degrees.
    const float before = yawDegrees(scene, wheel);
    stepWorld(world, scene, 6);
    const float speed = (yawDegrees(scene, wheel) - before) / (6 * kStep);
    EXPECT_NEAR(speed, 90.0f, 4.5f);

    // Reversed at run time, the motor turns the other way.
    scene.registry().get<JointComponent>(wheel).motorSpeed = -45.0f;
    stepWorld(world, scene, 30);
    const float later = yawDegrees(scene, wheel);
    stepWorld(world, scene, 6);
    EXPECT_NEAR((yawDegrees(scene, wheel) - later) / (6 * kStep), -45.0f, 2.25f);
}

// The axis is in the entity's local space at creation; without one it is world up.
TEST(Joints, AHingeTurnsAboutItsLocalAxisOrWorldUp)
{
    struct Case {
        std::string name;
        glm::vec3 axis;     // local
        glm::vec3 rotation; // of the entity, Euler degrees
        int fixedColumn;    // the entity's local axis that lies along world up
    };
    for (const Case& c :
         {Case{"no axis", {0, 0, 0}, {0, 0, 0}, 1}, Case{"local x turned up", {1, 0, 0}, {0, 0, 90}, 0}}) {
        SCOPED_TRACE(c.name);
        Scene scene("axes");
        const Entity wheel = addBox(scene, "wheel", {0, 2, 0}, {1, 0.5f, 0.8f}, BodyMotion::Dynamic);
        scene.registry().get<TransformComponent>(wheel).rotation = c.rotation;
        scene.registry().get<RigidBodyComponent>(wheel).gravityFactor = 0.0f;
        JointComponent joint = hinge({}, c.axis);
        joint.motorSpeed = 90.0f;
        joint.motorForce = 50.0f;
        scene.registry().emplace<JointComponent>(wheel, joint);
        // The rotation was changed after the box was added, so the matrices must be refreshed
        // before the starting axis is read and the joint is built from the pose.
        scene.updateWorldTransforms();
        PhysicsWorld world(scene);
        // Picks a local axis perpendicular to the hinge axis. The hinge axis itself does not move,
        // so it could not show a turn.
        const int turning = c.fixedColumn == 0 ? 1 : 0;
        const glm::vec3 before(scene.worldMatrix(wheel)[turning]);
        // Half a second at 90 degrees per second is about 45 degrees, for which the dot product is
        // near 0.71. A wheel that did not turn would give 1.
        stepWorld(world, scene, 30);
        const glm::mat4 after = scene.worldMatrix(wheel);
        EXPECT_NEAR(glm::vec3(after[c.fixedColumn]).y, 1.0f, 1e-3f) << "the hinge axis stays world up";
        EXPECT_LT(glm::dot(glm::vec3(after[turning]), before), 0.9f) << "the entity turned about it";
    }
}

TEST(Joints, ASliderStaysWithinItsLimits)
{
    struct Case {
        float minLimit;
        float maxLimit;
        float push; // m/s along x
        float bound;
    };
    // In the last case, limits of 0.5 to 1 are clamped to 0 to 1, so a push towards -x finds the
    // carriage already at its stop and the bound is 0.
    for (const Case c :
         {Case{-0.5f, 0.5f, 5.0f, 0.5f}, Case{-0.5f, 0.5f, -5.0f, -0.5f}, Case{0.5f, 1.0f, -5.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "limits " << c.minLimit << ".." << c.maxLimit << " pushed " << c.push);
        Scene scene("slider");
        const Entity carriage = addBox(scene, "carriage", {0, 2, 0}, {0.4f, 0.4f, 0.4f}, BodyMotion::Dynamic);
        JointComponent joint;
        joint.type = JointType::Slider;
        joint.axis = {1, 0, 0};
        joint.limits = true;
        joint.minLimit = c.minLimit;
        joint.maxLimit = c.maxLimit;
        scene.registry().emplace<JointComponent>(carriage, joint);
        PhysicsWorld world(scene);
        // The body exists only once the world is built, so the push comes after that. At 5 m/s the
        // carriage would travel 5 m in the second below if nothing stopped it.
        ASSERT_TRUE(world.setLinearVelocity(carriage, {c.push, 0, 0}));
        float farthest = 0.0f;
        for (int step = 0; step < 60; ++step) {
            stepWorld(world, scene, 1);
            const float x = worldPosition(scene, carriage).x;
            // Keeps the signed position with the largest magnitude, so one comparison covers both
            // directions and also catches overshoot before a rebound.
            farthest = std::abs(x) > std::abs(farthest) ? x : farthest;
        }
        EXPECT_NEAR(farthest, c.bound, 0.03f);
        // It slides, but neither falls nor turns.
        EXPECT_NEAR(worldPosition(scene, carriage).y, 2.0f, 0.01f);
        EXPECT_NEAR(rollDegrees(scene, carriage), 0.0f, 0.5f);
    }
}

// A ball hanging from a static anchor by a distance joint.
struct Pendulum {
    Scene scene{"pendulum"};
    Entity anchor;
    Entity ball;

    // The joint is attached before a test builds its world from the scene. That world keeps using
    // the scene in later steps, so the pendulum must be declared first and outlive it.
    explicit Pendulum(const JointComponent& joint, const glm::vec3& ballPosition)
    {
        anchor = addCollider(scene, "anchor", {0, 10, 0}, sphereCollider(0.1f), std::nullopt);
        ball = addCollider(scene, "ball", ballPosition, sphereCollider(0.1f), BodyMotion::Dynamic);
        scene.registry().emplace<JointComponent>(ball, joint);
    }

    // Measured between the two centres, where the joint attaches because its anchor is left at the
    // default.
    float length() const { return glm::length(worldPosition(scene, ball) - worldPosition(scene, anchor)); }
};

JointComponent distanceJoint(float minDistance, float maxDistance, float spring = 0.0f)
{
    JointComponent joint;
    joint.type = JointType::Distance;
    // Must match the name Pendulum gives its static body, because the joint finds its partner by
    // name.
    joint.connectedTo = "anchor";
    joint.minDistance = minDistance;
    joint.maxDistance = maxDistance;
    joint.spring = spring;
    return joint;
}

TEST(Joints, ADistanceJointKeepsItsRange)
{
    struct Case {
        std::string name;
        JointComponent joint;
        glm::vec3 start;
        float low;
        float high;
    };
    // The first ball starts 1 from the anchor and falls freely until it reaches 2. In the second,
    // a maximum of 0 is replaced by the starting distance of 1.5. In the third, the maximum is
    // raised to the minimum of 3, so a ball starting at distance 1 is pushed out and then held at
    // exactly that length.
    const std::vector<Case> cases = {
        {"falls to its maximum and swings there", distanceJoint(0.5f, 2.0f), {1, 10, 0}, 0.5f, 2.0f},
        {"max 0 keeps the distance at creation", distanceJoint(0.0f, 0.0f), {1.5f, 10, 0}, 0.0f, 1.5f},
        {"min above max pushes out to min", distanceJoint(3.0f, 2.0f), {0, 9, 0}, 3.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pendulum pendulum(c.joint, c.start);
        PhysicsWorld world(pendulum.scene);
        ASSERT_EQ(world.jointCount(), 1u);
        // The first second is not checked, which gives the ball that starts too close time to be
        // pushed out to its range.
        stepWorld(world, pendulum.scene, 60);
        for (int step = 0; step < 60; ++step) {
            stepWorld(world, pendulum.scene, 1);
            EXPECT_GE(pendulum.length(), c.low - 0.01f);
            EXPECT_LE(pendulum.length(), c.high + 0.01f);
        }
    }
}

TEST(Joints, ADistanceSpringStretchesByGravityOverItsStiffness)
{
    // Hanging still, the spring holds the weight: stretch = g / (2 pi f)^2.
    constexpr float kSpringHz = 2.0f;
    // The ball starts exactly at the maximum of 1, so any extra length is stretch. At 2 Hz that is
    // 9.81 / (4 pi)^2, about 0.062 m, whatever the mass of the ball.
    JointComponent joint = distanceJoint(0.0f, 1.0f, kSpringHz);
    Pendulum pendulum(joint, {0, 9, 0});
    PhysicsWorld world(pendulum.scene);
    // Three seconds give the bouncing time to die down before the single measurement.
    stepWorld(world, pendulum.scene, 180);
    const float stretch = 9.81f / std::pow(2.0f * kPi * kSpringHz, 2.0f);
    EXPECT_NEAR(pendulum.length(), 1.0f + stretch, 0.15f * stretch);
}

TEST(Joints, AJointThatFindsNoBodyWarnsOnceAndConnectsNothing)
{
    // A joint that names its own entity is treated like one whose target does not exist.
    for (const std::string target : {"bar", "nobody"}) {
        SCOPED_TRACE(target);
        Scene scene("lonely");
        const Entity bar = addBox(scene, "bar", {0, 5, 0}, {1, 1, 1}, BodyMotion::Dynamic);
        JointComponent joint = hinge({}, {0, 1, 0});
        joint.connectedTo = target;
        scene.registry().emplace<JointComponent>(bar, joint);
        // The capture starts before the world is built so that warnings raised during construction
        // are counted too. The three steps after it show that the message is not repeated.
        test::LogCapture log;
        PhysicsWorld world(scene);
        stepWorld(world, scene, 3);
        EXPECT_EQ(world.jointCount(), 0u);
        EXPECT_EQ(countLogged(log, LogLevel::Warn, "joint on 'bar': no body named '" + target + "' to connect to"), 1u);
        EXPECT_LT(positionOf(scene, bar).y, 5.0f) << "the bar falls freely";
    }
}

TEST(Joints, RemovingTheConnectedBodyReleasesTheJoint)
{
    Pendulum pendulum(distanceJoint(0.0f, 1.0f), {1, 10, 0});
    test::LogCapture log;
    PhysicsWorld world(pendulum.scene);
    EXPECT_EQ(world.jointCount(), 1u);

    // Without its collider the anchor has no body, although the entity and its name remain in the
    // scene. The joint must then be dropped and the missing target reported.
    pendulum.scene.registry().remove<ColliderComponent>(pendulum.anchor);
    stepWorld(world, pendulum.scene, 2);
    EXPECT_EQ(world.jointCount(), 0u);
    EXPECT_EQ(countLogged(log, LogLevel::Warn, "no body named 'anchor'"), 1u);

    // A new type rebuilds the joint; the anchor is still gone.
    pendulum.scene.registry().get<JointComponent>(pendulum.ball).type = JointType::Ball;
    // With the anchor's body already gone, destroying the ball leaves no body at all, which the
    // final counts confirm.
    pendulum.scene.destroyEntity(pendulum.ball);
    stepWorld(world, pendulum.scene, 2);
    EXPECT_EQ(world.jointCount(), 0u);
    EXPECT_EQ(world.bodyCount(), 0u);
}

TEST(Joints, UnknownTypesAndValuesThatAreNotFiniteWarnOnce)
{
    Scene scene("odd joints");
    const Entity odd = addBox(scene, "odd", {0, 5, 0}, {1, 1, 1}, BodyMotion::Dynamic);
    JointComponent oddJoint = hinge({}, {0, 0, 1});
    oddJoint.type = static_cast<JointType>(7);
    scene.registry().emplace<JointComponent>(odd, oddJoint);
    // Placed 3 m from the first box so that the two never touch and each joint is judged on its
    // own.
    const Entity broken = addBox(scene, "broken", {3, 5, 0}, {1, 1, 1}, BodyMotion::Dynamic);
    JointComponent brokenJoint = hinge({NAN, 0, 0}, {0, 0, 1});
    scene.registry().emplace<JointComponent>(broken, brokenJoint);

    test::LogCapture log;
    PhysicsWorld world(scene);
    stepWorld(world, scene, 3);
    // Only one of the two joints is built: an unknown type still has a usable fallback, while an
    // anchor that is not finite gives no place to attach.
    EXPECT_EQ(world.jointCount(), 1u) << "the unknown type is built as a hinge";
    EXPECT_EQ(countLogged(log, LogLevel::Warn, "'odd' has an unknown joint type 7; using Hinge"), 1u);
    EXPECT_EQ(countLogged(log, LogLevel::Warn, "skipping the joint of 'broken'"), 1u);

    // A skipped joint is not given up for good. Once the edited component holds finite values, the
    // next step builds it and the count rises to 2.
    scene.registry().get<JointComponent>(broken).anchor.x = 0.0f;
    stepWorld(world, scene, 1);
    EXPECT_EQ(world.jointCount(), 2u) << "built once its values are finite";
}

} // namespace
} // namespace orvane::runtime_tests
