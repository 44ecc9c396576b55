#pragma once

// One four-wheeled vehicle on a dynamic chassis body: the wheels, their suspension
// and tyres, the drivetrain, brakes and steering, and the tilt limit. Bullet's
// raycast vehicle rolls its wheels with the ground whatever the brakes do and pushes
// only against the fixed world, so the wheel model is our own, on Bullet's sweeps and
// impulses:
// - each wheel sweeps a cylinder of its size down its suspension from its attachment
//   point; what it meets (not the chassis, not triggers) is its ground;
// - the suspension is a spring of 1.5 Hz and damping ratio 0.5 over the effective
//   mass at the contact, fully extended at its maximum length, with a hard stop at
//   its minimum;
// - tyres grip up to sqrt(1.2 x ground friction) times the suspension's push (sqrt(1.0
//   x ground friction) once a wheel is locked), along and across the wheel, solved a
//   few times over all four wheels per step;
// - the drivetrain's torque / wheel radius drives each wheel; the brake (1500 N m a
//   wheel) and the hand brake (4000 N m, rear wheels) hold a wheel's rolling up to
//   torque / radius, and a brake stronger than the tyre's grip locks the wheel, which
//   then slides and stops spinning;
// - the front wheels steer by right input x maximum steering angle.
// The controller works before the solver step; wheel poses for the scene follow the
// chassis after it. The chassis and fixed body must outlive the controller.

#include <array>
#include <memory>

#include <glm/vec3.hpp>

#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btTransform.h>

#include <orvane/runtime/VehicleGeometry.h>

#include "physics/vehicles/Drivetrain.h"
#include "physics/vehicles/TiltLimit.h"

class btCollisionWorld;

namespace orvane::physics {

class VehicleController {
public:
    // `shapeOffset` is where the chassis body sits in the entity's frame (the
    // collider's scaled offset): attachment points are moved into the body's frame.
    VehicleController(btRigidBody& chassis, btRigidBody& fixedBody, const VehicleGeometry& geometry,
                      const glm::vec3& shapeOffset);
    VehicleController(const VehicleController&) = delete;
    VehicleController& operator=(const VehicleController&) = delete;

    btRigidBody& chassis() { return chassis_; }
    TiltLimit& tiltLimit() { return tiltLimit_; }

    // Already clamped: forward and right in [-1, 1], brake and hand brake in [0, 1].
    void setInput(float forward, float right, float brake, float handBrake);

    // Wheels, suspension, tyres and drive for one step; before the solver.
    void update(const btCollisionWorld& world, float dt);

    // World pose of a wheel with the chassis where it is now, for a wheel modelled as a
    // cylinder along its local Y axis: that axis along the axle, spun by its rolling
    // and, for the front wheels, turned by the steering.
    btTransform wheelPose(std::size_t wheel) const;

private:
    struct Wheel {
        btVector3 attachment{0, 0, 0}; // in the chassis body's frame
        bool front = false;
        bool inContact = false;
        float length = 0.0f;     // current suspension length
        float steer = 0.0f;      // radians about the chassis's up axis, positive to the left
        float spin = 0.0f;       // radians about the axle, positive rolling forward
        float spinSpeed = 0.0f;  // radians per second
    };
    // What a wheel touches in this step.
    struct Contact {
        bool touching = false;
        btVector3 point{0, 0, 0};
        btVector3 normal{0, 1, 0}; // from the ground towards the wheel
        btVector3 along{0, 0, 0};  // the wheel's rolling direction on the ground
        btVector3 across{0, 0, 0}; // its axle on the ground
        btRigidBody* ground = nullptr;     // the body touched, when it is a rigid body
        float groundFriction = 0.0f;
        float suspensionImpulse = 0.0f;
        float drive = 0.0f;        // drive impulse of the step
        float brakeLimit = 0.0f;   // most rolling impulse the brakes can hold
        bool locked = false;       // brakes stronger than the grip
        float alongImpulse = 0.0f; // accumulated over the tyre iterations
        float acrossImpulse = 0.0f;
    };

    void castWheel(const btCollisionWorld& world, Wheel& wheel, Contact& contact) const;
    void pushSuspension(Wheel& wheel, Contact& contact, float dt);
    // On the chassis at the contact point, and the opposite on a dynamic ground.
    void applyAtContact(const Contact& contact, const btVector3& impulse);
    void solveTyres(std::array<Contact, kVehicleWheelCount>& contacts);
    void spinWheels(const std::array<Contact, kVehicleWheelCount>& contacts, float dt);

    btRigidBody& chassis_;
    TiltLimit tiltLimit_;
    std::unique_ptr<btCylinderShapeX> wheelShape_;
    std::array<Wheel, kVehicleWheelCount> wheels_;
    float wheelRadius_;
    float suspensionMin_;
    float suspensionMax_;
    float maxSteer_; // radians
    Drivetrain drivetrain_;

    float forward_ = 0.0f;
    float right_ = 0.0f;
    float brake_ = 0.0f;
    float handBrake_ = 0.0f;
};

} // namespace orvane::physics
