/*
 * Simulates the wheels of one vehicle by applying impulses straight to the chassis and to whatever
 * dynamic body a wheel stands on. An update gets the drive from last step's wheel spin, sweeps
 * each wheel and pushes its suspension, then solves the tyres of all wheels together and derives
 * the new spin. That order matters: tyre grip is a share of the suspension impulse, and spin is
 * read from the velocities the tyres leave behind. The contacts live for one update, while spin,
 * steering and suspension length stay in the wheels for wheelPose.
 */
#include "physics/vehicles/VehicleController.h"

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

#include <orvane/core/MathUtils.h>

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

#include "physics/BulletMath.h"

namespace orvane::physics {
namespace {

constexpr float kMaxTiltDegrees = 60.0f;
constexpr float kSpringHz = 1.5f;
constexpr float kSpringDamping = 0.5f;
// Share of a bottomed-out suspension's overshoot pushed back per step.
constexpr float kStopBias = 0.2f;
constexpr float kBrakeTorque = 1500.0f;     // N m per wheel at full brake
constexpr float kHandBrakeTorque = 4000.0f; // N m per rear wheel
constexpr float kRollingGrip = 1.2f;        // tyre friction at its peak
constexpr float kSlidingGrip = 1.0f;        // of a locked, sliding tyre
constexpr int kTyreIterations = 4;
constexpr float kAirborneSpinDamping = 0.2f; // per second
constexpr float kWheelMarginShare = 0.1f;   // of the wheel's smaller half size
constexpr float kMinDirection = 1e-6f;
const btVector3 kUp(0, 1, 0);
const btVector3 kRight(1, 0, 0);
const btVector3 kForward(0, 0, -1);
// Turns a cylinder along Y into one along the axle (X), keeping it upright: Y -> X,
// X -> Y, Z -> -Z (half a turn about (1, 1, 0)).
const btQuaternion kCylinderToAxle(btScalar(0.70710678), btScalar(0.70710678), 0, 0);

// The closest thing a wheel's sweep meets: never its own chassis nor a trigger.
class WheelSweep final : public btCollisionWorld::ClosestConvexResultCallback {
public:
    WheelSweep(const btVector3& from, const btVector3& to, const btCollisionObject& chassis)
        : ClosestConvexResultCallback(from, to),
          chassis_(chassis)
    {
    }

    // The chassis has to be left out because the sweep starts at an attachment point that can lie
    // inside it. Objects without contact response are passed through, so a wheel doesn't ride up
    // on them.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return ClosestConvexResultCallback::needsCollision(proxy) && object != &chassis_ &&
               object->hasContactResponse();
    }

private:
    const btCollisionObject& chassis_;
};

// A null body counts as standing still, which covers ground that is not a rigid body.
btVector3 velocityAt(const btRigidBody* body, const btVector3& point)
{
    return body != nullptr ? body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition())
                           : btVector3(0, 0, 0);
}

// The direction projected onto the plane of `normal`, unit length or zero.
btVector3 onPlane(const btVector3& direction, const btVector3& normal)
{
    const btVector3 projected = direction - normal * normal.dot(direction);
    const btScalar length = projected.length();
    return length > kMinDirection ? projected / length : btVector3(0, 0, 0);
}

} // namespace

VehicleController::VehicleController(btRigidBody& chassis, btRigidBody& fixedBody, const VehicleGeometry& geometry,
                                     const glm::vec3& shapeOffset)
    : chassis_(chassis),
      tiltLimit_(chassis, fixedBody, glm::radians(kMaxTiltDegrees)),
      wheelShape_(std::make_unique<btCylinderShapeX>(
          btVector3(geometry.wheelWidth / 2.0f, geometry.wheelRadius, geometry.wheelRadius))),
      wheelRadius_(geometry.wheelRadius),
      suspensionMin_(geometry.suspensionMin),
      suspensionMax_(geometry.suspensionMax),
      maxSteer_(glm::radians(geometry.maxSteerDegrees)),
      drivetrain_(geometry.engineTorque)
{
    // The margin scales with the wheel so that it stays small on thin ones: a width of 0.2 and a
    // radius of 0.3 give 0.1 x 0.1 = 0.01.
    wheelShape_->setMargin(kWheelMarginShare * std::min(geometry.wheelWidth / 2.0f, geometry.wheelRadius));
    for (std::size_t i = 0; i < kVehicleWheelCount; ++i) {
        wheels_[i].attachment = toBullet(geometry.attachments[i] - shapeOffset);
        wheels_[i].front = isFrontWheel(i);
        // Wheels start fully extended, so wheelPose has a usable length before the first update.
        wheels_[i].length = suspensionMax_;
    }
}

// The values are held and used again by every update until the next call.
void VehicleController::setInput(float forward, float right, float brake, float handBrake)
{
    forward_ = forward;
    right_ = right;
    brake_ = brake;
    handBrake_ = handBrake;
}

void VehicleController::update(const btCollisionWorld& world, float dt)
{
    // A vehicle under throttle never falls asleep.
    if (forward_ != 0.0f) {
        chassis_.activate();
    }
    // A sleeping chassis gets no impulses, and its wheels keep their last pose. The throttle check
    // has to come first, or a parked vehicle would return here and not start.
    if (!chassis_.isActive()) {
        return;
    }
    // The mean covers all wheels, so locked or airborne ones also lower or raise the engine speed
    // the gearbox sees.
    float meanSpin = 0.0f;
    for (const Wheel& wheel : wheels_) {
        meanSpin += wheel.spinSpeed / static_cast<float>(kVehicleWheelCount);
    }
    // Torque over radius is a force, and times dt an impulse: 300 N m on a 0.3 m wheel is 1000 N,
    // or about 16.7 N s in a step of 1/60 s.
    const float driveImpulse = drivetrain_.update(forward_, meanSpin, dt) / wheelRadius_ * dt;

    std::array<Contact, kVehicleWheelCount> contacts;
    for (std::size_t i = 0; i < kVehicleWheelCount; ++i) {
        Wheel& wheel = wheels_[i];
        // Steering is positive to the left, hence the minus sign on the right input.
        wheel.steer = wheel.front ? -right_ * maxSteer_ : 0.0f;
        castWheel(world, wheel, contacts[i]);
        if (contacts[i].touching) {
            pushSuspension(wheel, contacts[i], dt);
            contacts[i].drive = driveImpulse;
            const float brakeTorque = brake_ * kBrakeTorque + (wheel.front ? 0.0f : handBrake_ * kHandBrakeTorque);
            contacts[i].brakeLimit = brakeTorque / wheelRadius_ * dt;
        }
    }
    solveTyres(contacts);
    spinWheels(contacts, dt);
}

// Finds the wheel's ground by sweeping from zero suspension length to the maximum. The steered
// basis is the same at both ends, so the cylinder moves without turning, and it also gives the
// rolling and axle directions.
void VehicleController::castWheel(const btCollisionWorld& world, Wheel& wheel, Contact& contact) const
{
    const btTransform& pose = chassis_.getCenterOfMassTransform();
    const btVector3 up = pose.getBasis().getColumn(1);
    const btMatrix3x3 basis = pose.getBasis() * btMatrix3x3(btQuaternion(kUp, wheel.steer));
    const btVector3 from = pose(wheel.attachment);
    const btVector3 to = from - up * suspensionMax_;
    WheelSweep sweep(from, to, chassis_);
    world.convexSweepTest(wheelShape_.get(), btTransform(basis, from), btTransform(basis, to), sweep);

    contact = Contact{};
    wheel.inContact = sweep.hasHit();
    if (!wheel.inContact) {
        wheel.length = suspensionMax_;
        return;
    }
    // The fraction of the sweep travelled is the suspension length: a hit at 0.6 of a 0.5 m
    // maximum leaves 0.3 m.
    wheel.length = sweep.m_closestHitFraction * suspensionMax_;
    contact.touching = true;
    contact.point = sweep.m_hitPointWorld;
    btVector3 normal = sweep.m_hitNormalWorld;
    normal = normal.length() > kMinDirection ? normal.normalized() : up;
    // The normal is flipped to the chassis's upper side when needed, so that a positive suspension
    // impulse lifts the chassis.
    contact.normal = normal.dot(up) < 0 ? -normal : normal;
    contact.along = onPlane(basis * kForward, contact.normal);
    contact.across = onPlane(basis * kRight, contact.normal);
    // The world's objects are ours to push; Bullet's queries hand them out read-only.
    auto* ground = const_cast<btCollisionObject*>(sweep.m_hitCollisionObject);
    contact.ground = btRigidBody::upcast(ground);
    contact.groundFriction = std::max(btScalar(0), ground->getFriction());
}

// Works out the spring and damper push and applies it at once, so wheels handled later in the same
// step already see the changed chassis velocity. The impulse is kept in the contact because
// solveTyres bases the grip on it.
void VehicleController::pushSuspension(Wheel& wheel, Contact& contact, float dt)
{
    const btScalar denominator = chassis_.computeImpulseDenominator(contact.point, contact.normal);
    const float mass = denominator > 0 ? 1.0f / denominator : 0.0f;
    const float w = 2.0f * kPi * kSpringHz;
    // Positive while the chassis and the ground close in on each other along the normal.
    const float approach =
        -(velocityAt(&chassis_, contact.point) - velocityAt(contact.ground, contact.point)).dot(contact.normal);
    // Scaling by the effective mass makes the ride independent of the vehicle's weight: w is about
    // 9.42, so each 0.1 m of compression asks for about 8.9 m/s² at the contact.
    const float force = mass * (w * w * (suspensionMax_ - wheel.length) + 2.0f * kSpringDamping * w * approach);
    // The ground can push but not pull, so a fast rebound gives zero instead of a negative
    // impulse.
    float impulse = std::max(0.0f, force * dt);
    // For a wheel 0.02 m past the stop and a step of 1/60 s, the bias adds 0.2 x 0.02 x 60 = 0.24
    // m/s to the speed being cancelled. The larger of this and the spring's impulse is used.
    if (wheel.length < suspensionMin_) {
        // Bottomed out: stop the approach and push back towards the stop.
        impulse =
            std::max(impulse, mass * (std::max(0.0f, approach) + kStopBias * (suspensionMin_ - wheel.length) / dt));
    }
    contact.suspensionImpulse = impulse;
    applyAtContact(contact, contact.normal * impulse);
}

void VehicleController::applyAtContact(const Contact& contact, const btVector3& impulse)
{
    chassis_.applyImpulse(impulse, contact.point - chassis_.getCenterOfMassPosition());
    // Static and kinematic bodies have no inverse mass and are left alone. A dynamic one is also
    // woken, or it could sleep on under a moving vehicle.
    if (contact.ground != nullptr && contact.ground->getInvMass() > 0) {
        contact.ground->applyImpulse(-impulse, contact.point - contact.ground->getCenterOfMassPosition());
        contact.ground->activate();
    }
}

// Iterates because an impulse at one wheel changes the slip at the others. Each contact keeps its
// accumulated impulse, and the grip limit is applied to that total instead of to each correction.
void VehicleController::solveTyres(std::array<Contact, kVehicleWheelCount>& contacts)
{
    std::array<float, kVehicleWheelCount> maxImpulse{};
    std::array<float, kVehicleWheelCount> alongMass{};
    std::array<float, kVehicleWheelCount> acrossMass{};
    const auto massAlong = [this](const Contact& contact, const btVector3& direction) {
        btScalar denominator = chassis_.computeImpulseDenominator(contact.point, direction);
        if (contact.ground != nullptr) {
            denominator += contact.ground->computeImpulseDenominator(contact.point, direction);
        }
        return denominator > 0 ? 1.0f / denominator : 0.0f;
    };
    for (std::size_t i = 0; i < kVehicleWheelCount; ++i) {
        Contact& contact = contacts[i];
        if (!contact.touching) {
            continue;
        }
        const float rollingLimit = std::sqrt(kRollingGrip * contact.groundFriction) * contact.suspensionImpulse;
        // Without the check for a brake above zero, a wheel with no grip would count as locked,
        // since 0 >= 0.
        contact.locked = contact.brakeLimit > 0.0f && contact.brakeLimit >= rollingLimit;
        maxImpulse[i] = contact.locked ? std::sqrt(kSlidingGrip * contact.groundFriction) * contact.suspensionImpulse
                                       : rollingLimit;
        alongMass[i] = massAlong(contact, contact.along);
        acrossMass[i] = massAlong(contact, contact.across);
    }

    for (int iteration = 0; iteration < kTyreIterations; ++iteration) {
        for (std::size_t i = 0; i < kVehicleWheelCount; ++i) {
            Contact& contact = contacts[i];
            if (!contact.touching) {
                continue;
            }
            const btVector3 slip = velocityAt(&chassis_, contact.point) - velocityAt(contact.ground, contact.point);
            // An unbraked wheel passes on just the drive and rolls freely, so its slip along the
            // rolling direction is not resisted.
            float along = contact.drive;
            if (contact.locked) {
                // A locked wheel ignores the drive and aims for the impulse that stops its
                // sliding.
                along = contact.alongImpulse - slip.dot(contact.along) * alongMass[i];
            } else if (contact.brakeLimit > 0.0f) {
                // The brakes can hold only so much around the drive: a drive of 10 with a limit of
                // 25 keeps the impulse between -15 and 35.
                along = std::clamp(contact.alongImpulse - slip.dot(contact.along) * alongMass[i],
                                   contact.drive - contact.brakeLimit, contact.drive + contact.brakeLimit);
            }
            float across = contact.acrossImpulse - slip.dot(contact.across) * acrossMass[i];
            // Grip is shared between rolling and cornering.
            const float total = std::sqrt(along * along + across * across);
            // Both parts shrink by the same factor, which keeps the direction: 3 along and 4
            // across with a limit of 2.5 become 1.5 and 2.
            if (total > maxImpulse[i]) {
                const float scale = total > 0.0f ? maxImpulse[i] / total : 0.0f;
                along *= scale;
                across *= scale;
            }
            // Earlier iterations have already applied the accumulated part, so only the difference
            // goes to the bodies.
            applyAtContact(contact, contact.along * (along - contact.alongImpulse) +
                                        contact.across * (across - contact.acrossImpulse));
            contact.alongImpulse = along;
            contact.acrossImpulse = across;
        }
    }
}

void VehicleController::spinWheels(const std::array<Contact, kVehicleWheelCount>& contacts, float dt)
{
    for (std::size_t i = 0; i < kVehicleWheelCount; ++i) {
        Wheel& wheel = wheels_[i];
        const Contact& contact = contacts[i];
        if (contact.touching) {
            const btVector3 slip = velocityAt(&chassis_, contact.point) - velocityAt(contact.ground, contact.point);
            wheel.spinSpeed = contact.locked ? 0.0f : slip.dot(contact.along) / wheelRadius_;
        } else {
            // In the air any brake on the wheel stops it at once. Otherwise the spin decays by a
            // factor that doesn't depend on the step size, leaving about 82 % after a second.
            const bool braked = brake_ > 0.0f || (!wheel.front && handBrake_ > 0.0f);
            wheel.spinSpeed = braked ? 0.0f : wheel.spinSpeed * std::exp(-kAirborneSpinDamping * dt);
        }
        // Wrapping to between -pi and pi keeps the angle precise however far the vehicle drives.
        wheel.spin = std::remainder(wheel.spin + wheel.spinSpeed * dt, 2.0f * kPi);
    }
}

btTransform VehicleController::wheelPose(std::size_t wheel) const
{
    const Wheel& state = wheels_[wheel];
    const btTransform& pose = chassis_.getCenterOfMassTransform();
    // The factors of the rotation below act from right to left: the cylinder is laid along the
    // axle, spun, steered, then turned with the chassis.
    const btVector3 hub = pose(state.attachment) - pose.getBasis().getColumn(1) * state.length;
    // Rolling forward (towards -Z) turns the wheel's top forward: negative about +X.
    const btQuaternion rotation =
        pose.getRotation() * btQuaternion(kUp, state.steer) * btQuaternion(kRight, -state.spin) * kCylinderToAxle;
    return btTransform(rotation, hub);
}

} // namespace orvane::physics
