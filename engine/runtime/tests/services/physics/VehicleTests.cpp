/*
 * Tests how a vehicle component becomes wheel geometry, and how the resulting car drives, steers
 * and brakes in a stepped physics world. The geometry test calls vehicleGeometry directly, without
 * a scene. Most driving tests create a Car, build a PhysicsWorld from its scene, let it settle for
 * some steps and then call drive, which sets the input and advances time. Results are read back
 * from the scene: the chassis matrix gives position and heading, and the wheel matrices relative
 * to it give steering and roll.
 */
#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>

#include <orvane/runtime/VehicleGeometry.h>

#include "services/physics/PhysicsScenes.h"

namespace orvane::runtime_tests {
namespace {

// The order matters: these indices also address VehicleGeometry::attachments and Car::wheels, with
// 0 and 1 in front, 2 and 3 at the rear, and even indices on the left.
constexpr std::array<const char*, 4> kWheelNames{"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};

// A 1200 kg car with a (2, 1, 4) box chassis on a wide floor, facing -Z, with its
// four wheel entities.
struct Car {
    Scene scene{"car"};
    Entity car;
    std::array<Entity, 4> wheels{};

    // The component and the wheel children are all in place when the constructor returns, so a
    // PhysicsWorld built afterwards finds a complete vehicle.
    explicit Car(const VehicleComponent& vehicle = {})
    {
        addFloor(scene, 200.0f);
        car = addBox(scene, "car", {0, 1.2f, 0}, {2, 1, 4}, BodyMotion::Dynamic);
        scene.registry().get<RigidBodyComponent>(car).mass = 1200.0f;
        scene.registry().emplace<VehicleComponent>(car, vehicle);
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            wheels[i] = scene.createEntity(kWheelNames[i], Uuid(), car);
        }
    }

    glm::vec3 position() const { return glm::vec3(scene.worldMatrix(car)[3]); }
    // The third column is the chassis's local z axis; it is negated because the car faces -Z.
    glm::vec3 heading() const { return -glm::normalize(glm::vec3(scene.worldMatrix(car)[2])); }

    // A wheel's local axes in the chassis's frame.
    glm::mat3 wheelInCar(std::size_t wheel) const
    {
        // Multiplying by the inverse chassis matrix cancels the car's own motion, so turning or
        // pitching does not show up as steering or roll. The mat3 drops the translation.
        return glm::mat3(glm::inverse(scene.worldMatrix(car)) * scene.worldMatrix(wheels[wheel]));
    }
    // Degrees the wheel's axle (its local y) is turned to the right of the chassis's x.
    float steerDegrees(std::size_t wheel) const
    {
        const glm::vec3 axle = glm::normalize(wheelInCar(wheel)[1]);
        // An axle at x 0.17, z 0.98 reads as about 80 degrees. Taking the absolute x keeps the
        // result between -90 and 90.
        return glm::degrees(std::atan2(axle.z, std::abs(axle.x)));
    }
    // Degrees the wheel has rolled about its axle, seen by its local x axis.
    float spinDegrees(std::size_t wheel) const
    {
        const glm::vec3 x = wheelInCar(wheel)[0];
        // The angle is measured in the chassis's yz plane and wraps at 180 degrees, so it tells
        // whether an unsteered wheel turned between two readings, not how far it rolled in total.
        return glm::degrees(std::atan2(x.z, x.y));
    }
};

void drive(PhysicsWorld& world, Car& car, float seconds, float forward, float right = 0.0f, float brake = 0.0f,
           float handBrake = 0.0f)
{
    // The input is set once and is expected to hold for all the steps that follow, even for later
    // stepWorld calls made without drive. ASSERT_TRUE needs this function to return void, and on
    // failure it leaves only this function, not the calling test.
    ASSERT_TRUE(world.driveVehicle(car.car, forward, right, brake, handBrake));
    // Rounding keeps a quotient just below a whole number from losing a step.
    stepWorld(world, car.scene, static_cast<int>(std::lround(seconds / kStep)));
}

TEST(VehicleGeometry, WheelsSuspensionAndSteeringFromTheComponent)
{
    VehicleComponent vehicle;
    vehicle.wheelRadius = 0.4f;
    vehicle.wheelWidth = 0.3f;
    const VehicleGeometry car = vehicleGeometry(vehicle, boxCollider({2, 1, 4}), {1, 1, 1});
    // Half the box is (1, 0.5, 2). Half the wheel width comes off x, 1 - 0.15 = 0.85, and the
    // radius comes off z, 2 - 0.4 = 1.6.
    const std::array<glm::vec3, 4> expected{glm::vec3(-0.85f, -0.25f, -1.6f), glm::vec3(0.85f, -0.25f, -1.6f),
                                            glm::vec3(-0.85f, -0.25f, 1.6f), glm::vec3(0.85f, -0.25f, 1.6f)};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(glm::length(car.attachments[i] - expected[i]), 0.0f, 1e-5f) << kWheelNames[i];
    }
    // Scale (negative counts as positive) and the collider's offset move the wheels.
    ColliderComponent offset = boxCollider({2, 1, 4});
    offset.offset = {0, 0.5f, 1};
    const VehicleGeometry scaled = vehicleGeometry(vehicle, offset, {-2, 1, 1});
    // The front right wheel: x is 2 - 0.15 = 1.85 with the doubled half width, y is -0.25 + 0.5 =
    // 0.25 and z is -1.6 + 1 = -0.6.
    EXPECT_NEAR(glm::length(scaled.attachments[1] - glm::vec3(1.85f, 0.25f, -0.6f)), 0.0f, 1e-5f);

    // Half this box is 0.05, less than the wheel insets. Subtracting them would put the left wheel
    // at x = +0.1, across the centre, so it is expected at the box's face instead.
    const VehicleGeometry tiny = vehicleGeometry(vehicle, boxCollider({0.1f, 0.1f, 0.1f}), {1, 1, 1});
    EXPECT_FLOAT_EQ(tiny.attachments[0].x, -0.05f);
    EXPECT_FLOAT_EQ(tiny.attachments[0].z, -0.05f);

    struct Case {
        float suspension;
        float maxSteer;
        float min;
        float max;
        float steer;
    };
    // The expected minimum is a fifth of the length, as in 0.3 giving 0.06, except that a zero
    // length still yields 0.02 to 0.03. Steering is held between 0 and 80 degrees.
    for (const Case c : {Case{0.0f, 120.0f, 0.02f, 0.03f, 80.0f}, Case{1.0f, 30.0f, 0.2f, 1.0f, 30.0f},
                         Case{0.3f, -5.0f, 0.06f, 0.3f, 0.0f}}) {
        SCOPED_TRACE(c.suspension);
        VehicleComponent v;
        v.suspensionLength = c.suspension;
        v.maxSteer = c.maxSteer;
        v.wheelRadius = 0.0f;
        const VehicleGeometry g = vehicleGeometry(v, boxCollider({2, 1, 4}), {1, 1, 1});
        EXPECT_FLOAT_EQ(g.suspensionMin, c.min);
        EXPECT_FLOAT_EQ(g.suspensionMax, c.max);
        EXPECT_FLOAT_EQ(g.maxSteerDegrees, c.steer);
        EXPECT_FLOAT_EQ(g.wheelRadius, 0.05f);
    }
}

TEST(Vehicles, AChassisThatIsNotDynamicWarnsOnce)
{
    for (const bool kinematic : {false, true}) {
        SCOPED_TRACE(kinematic ? "kinematic" : "no rigid body");
        Scene scene("parked");
        const Entity car = kinematic ? addBox(scene, "car", {0, 1, 0}, {2, 1, 4}, BodyMotion::Kinematic)
                                     : addBox(scene, "car", {0, 1, 0}, {2, 1, 4}, std::nullopt);
        scene.registry().emplace<VehicleComponent>(car);
        test::LogCapture log;
        PhysicsWorld world(scene);
        stepWorld(world, scene, 3);
        EXPECT_EQ(world.vehicleCount(), 0u);
        EXPECT_FALSE(world.driveVehicle(car, 1, 0, 0, 0));
        EXPECT_EQ(world.vehicleSpeed(car), 0.0f);
        // One warning covers both the construction of the world and the three steps.
        EXPECT_EQ(countLogged(log, LogLevel::Warn, "vehicle 'car' needs a Collider and a dynamic Rigid Body"), 1u);
    }
}

TEST(Vehicles, ThrottleDrivesForwardAndBackwardWithSpinningWheels)
{
    Car forward;
    PhysicsWorld world(forward.scene);
    ASSERT_EQ(world.vehicleCount(), 1u);
    stepWorld(world, forward.scene, 60); // settle on the suspension
    // Taken after settling, so the drop onto the suspension does not count as travel.
    const glm::vec3 start = forward.position();
    const float spinBefore = forward.spinDegrees(0);
    drive(world, forward, 1.0f, 1.0f);
    EXPECT_NE(forward.spinDegrees(0), spinBefore) << "the wheels roll";
    drive(world, forward, 2.0f, 1.0f);
    EXPECT_GT(world.vehicleSpeed(forward.car), 3.0f);
    EXPECT_LT(forward.position().z, start.z - 3.0f) << "forward is -Z";
    EXPECT_NEAR(forward.position().x, start.x, 0.2f) << "straight ahead";
    EXPECT_GT(forward.position().y, 0.5f) << "still on its wheels";

    Car backward;
    PhysicsWorld reverse(backward.scene);
    stepWorld(reverse, backward.scene, 60);
    drive(reverse, backward, 3.0f, -1.0f);
    EXPECT_LT(reverse.vehicleSpeed(backward.car), -1.0f);
    EXPECT_GT(backward.position().z, 1.0f);
}

TEST(Vehicles, FrontWheelsSteerUpToTheClampAndTheCarTurnsRight)
{
    VehicleComponent wide;
    wide.maxSteer = 120.0f;
    Car parked(wide);
    PhysicsWorld world(parked.scene);
    stepWorld(world, parked.scene, 30);
    drive(world, parked, 0.1f, 0.0f, 1.0f);
    EXPECT_NEAR(parked.steerDegrees(0), 80.0f, 0.5f);
    EXPECT_NEAR(parked.steerDegrees(1), 80.0f, 0.5f);
    EXPECT_NEAR(parked.steerDegrees(2), 0.0f, 0.5f) << "rear wheels never steer";
    EXPECT_NEAR(parked.steerDegrees(3), 0.0f, 0.5f);
    drive(world, parked, 0.1f, 0.0f, -0.5f);
    // Half input gives half of the clamped 80 degrees; scaling the raw 120 would give -60.
    EXPECT_NEAR(parked.steerDegrees(0), -40.0f, 0.5f);

    Car turning;
    PhysicsWorld roads(turning.scene);
    stepWorld(roads, turning.scene, 30);
    // The car gains speed first, since steering alone does not turn a standing car.
    drive(roads, turning, 1.0f, 1.0f);
    drive(roads, turning, 2.0f, 1.0f, 1.0f);
    // A heading x of 0.2 is about 11.5 degrees away from -Z.
    EXPECT_GT(turning.heading().x, 0.2f) << "turned to the right (+X)";
    EXPECT_GT(turning.position().x, 0.3f);
    EXPECT_GT(roads.vehicleSpeed(turning.car), 0.0f);
}

TEST(Vehicles, BrakesStopTheCarAndTheHandBrakeLocksTheRearWheels)
{
    Car braking;
    PhysicsWorld world(braking.scene);
    stepWorld(world, braking.scene, 30);
    drive(world, braking, 3.0f, 1.0f);
    ASSERT_GT(world.vehicleSpeed(braking.car), 3.0f);
    drive(world, braking, 4.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(world.vehicleSpeed(braking.car), 0.0f, 0.05f);

    Car sliding;
    PhysicsWorld hand(sliding.scene);
    stepWorld(hand, sliding.scene, 30);
    drive(hand, sliding, 3.0f, 1.0f);
    // A tenth of a second is short enough to leave the car moving, so a rear wheel that stands
    // still is locked and not merely stopped with the car.
    drive(hand, sliding, 0.1f, 0.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_GT(hand.vehicleSpeed(sliding.car), 1.0f) << "still rolling";
    const std::array<float, 4> before{sliding.spinDegrees(0), sliding.spinDegrees(1), sliding.spinDegrees(2),
                                      sliding.spinDegrees(3)};
    // No new input is given, so the hand brake set above still applies while the readings are
    // compared.
    stepWorld(hand, sliding.scene, 5);
    EXPECT_NE(sliding.spinDegrees(0), before[0]) << "front wheels still roll";
    EXPECT_NE(sliding.spinDegrees(1), before[1]);
    EXPECT_NEAR(sliding.spinDegrees(2), before[2], 0.01f) << "rear wheels are locked";
    EXPECT_NEAR(sliding.spinDegrees(3), before[3], 0.01f);
}

TEST(Vehicles, WheelsAreFoundByTheirExactNames)
{
    Car car;
    car.scene.registry().get<TransformComponent>(car.wheels[0]).position = {5, 5, 5};
    // Its name still matches exactly, so only the missing parent link can keep the vehicle from
    // moving it.
    car.scene.setParent(car.wheels[0], nullEntity);
    const Entity lower = car.scene.createEntity("wheel fl", Uuid(), car.car);
    car.scene.registry().get<TransformComponent>(lower).position = {5, 5, 5};
    PhysicsWorld world(car.scene);
    stepWorld(world, car.scene, 10);
    EXPECT_EQ(positionOf(car.scene, lower), glm::vec3(5, 5, 5));
    EXPECT_EQ(positionOf(car.scene, car.wheels[0]), glm::vec3(5, 5, 5)) << "not a child of the car";
    // Nothing in the test positions this wheel, so a non-zero position shows that the vehicle
    // placed it, even with the front left wheel gone.
    EXPECT_NE(positionOf(car.scene, car.wheels[1]), glm::vec3(0, 0, 0));
}

} // namespace
} // namespace orvane::runtime_tests
