/*
 * Builds Bullet constraints from joint components and keeps their limits and motors up to date. On
 * sync, records whose type or connected name changed are dropped, joints without a record are
 * created, and those with a constraint are refreshed. The record owns the constraint while the
 * Bullet world keeps only a pointer to it, so every removal goes through the world before the
 * constraint is freed. A constraint also refers to both of its bodies, so releaseConstraintsOf has
 * to run before either body is destroyed.
 */
#include "physics/joints/JointPass.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/mat3x3.hpp>

#include <orvane/core/Log.h>
#include <orvane/core/MathUtils.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneMirror.h>

#include "physics/BulletMath.h"
#include "physics/PhysicsWorldImpl.h"
#include "physics/joints/DistanceConstraint.h"
#include "physics/joints/JointFrames.h"
#include "physics/joints/LimitedJoints.h"

namespace orvane {
namespace {

// Axes no longer than this count as having no direction, which keeps normalize from dividing by
// zero.
constexpr float kMinAxisLength = 1e-6f;

using physics::frameAt;
using physics::inBody;

// Where a fixed or slider joint holds its bodies when nobody says: at the body that
// can move when the other cannot, else between the two, nearer the heavier one.
glm::vec3 detectedPoint(const btRigidBody& first, const btRigidBody& second)
{
    const glm::vec3 a = physics::toGlm(first.getCenterOfMassPosition());
    const glm::vec3 b = physics::toGlm(second.getCenterOfMassPosition());
    if (first.isStaticObject()) {
        return b;
    }
    if (second.isStaticObject()) {
        return a;
    }
    const float inverseA = first.getInvMass();
    const float inverseB = second.getInvMass();
    // Weights are inverse masses: with masses 1 and 3 they are 1 and 1/3, giving 0.75 a + 0.25 b.
    // Two bodies that are not static can still both have inverse mass 0, as kinematic ones do;
    // then a is used instead of dividing by zero.
    return inverseA + inverseB > 0.0f ? (inverseA * a + inverseB * b) / (inverseA + inverseB) : a;
}

} // namespace

Entity physics::JointPass::findNamed(const std::string& name) const
{
    // Looks only at entities with a transform. When several share the name, the first in the
    // view's order wins.
    for (const Entity entity : core_.scene.registry().view<const TransformComponent>()) {
        if (core_.scene.nameOf(entity) == name) {
            return entity;
        }
    }
    return nullEntity;
}

void physics::JointPass::sync()
{
    const SceneMirror<JointComponent> mirror(core_.scene.registry());
    mirror.dropStale(
        joints_,
        [](Entity, const JointComponent& joint, const Joint& record) {
            // The type decides the constraint's class and the name decides its other body, so
            // neither can be changed on a built constraint; the joint is made anew instead.
            return joint.type != record.type || joint.connectedTo != record.connectedTo;
        },
        [this](Entity, Joint& record) { remove(record); });
    mirror.addMissing(
        joints_, [this](Entity entity, const JointComponent& joint) { create(entity, joint); },
        [this](Entity entity, const JointComponent& joint, Joint& record) {
            // Records whose connected body was not found have no constraint to update.
            if (record.constraint != nullptr) {
                refresh(entity, record, joint);
            }
        });
}

void physics::JointPass::create(Entity entity, const JointComponent& joint)
{
    const auto own = core_.bodies.find(entity);
    if (own == core_.bodies.end()) {
        return; // tried again once the entity has a body
    }
    const JointSettings settings = jointSettings(joint);
    const glm::mat4 pose = core_.scene.worldMatrix(entity);
    if (!settings.finite || !isFinite(pose)) {
        if (core_.firstWarning(entity, PhysicsWorld::Impl::kWarnJointValues)) {
            log::warn("Physics", "skipping the joint of '{}': its transform or joint holds a value that is not finite",
                      core_.scene.nameOf(entity));
        }
        return;
    }
    if (!settings.knownType && core_.firstWarning(entity, PhysicsWorld::Impl::kWarnJointType)) {
        log::warn("Physics", "'{}' has an unknown joint type {}; using Hinge", core_.scene.nameOf(entity),
                  static_cast<int>(joint.type));
    }

    Joint record;
    // The component's own value is kept, not settings.type: an unknown type is built as Hinge, and
    // storing that would make the record look changed at every sync.
    record.type = joint.type;
    record.connectedTo = joint.connectedTo;
    // With no name given, the joint holds the body to the world through this shared body.
    btRigidBody* first = &core_.fixedBody;
    if (!joint.connectedTo.empty()) {
        record.connected = findNamed(joint.connectedTo);
        const auto other = core_.bodies.find(record.connected);
        if (record.connected == nullEntity || record.connected == entity || other == core_.bodies.end()) {
            log::warn("Physics", "joint on '{}': no body named '{}' to connect to", core_.scene.nameOf(entity),
                      joint.connectedTo);
            // The empty record remembers the failed attempt, so the search and its warning are not
            // repeated at every sync; a changed name or type drops it and allows a new try.
            joints_.emplace(entity, std::move(record));
            return;
        }
        first = other->second.body.get();
    }
    btRigidBody& second = *own->second.body;

    const glm::vec3 anchor(pose * glm::vec4(joint.anchor, 1.0f));
    const glm::vec3 turned = glm::mat3(pose) * joint.axis;
    // Both lengths are tested because a zero scale in the pose can flatten an axis that was fine
    // before. World up is the fallback.
    const glm::vec3 axis = glm::length(joint.axis) > kMinAxisLength && glm::length(turned) > kMinAxisLength
                               ? glm::normalize(turned)
                               : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 normal = physics::perpendicularAxis(axis);
    // Completes a right-handed set of unit axes. For axis (0, 1, 0), normal is (0, 0, -1) and
    // third is (-1, 0, 0).
    const glm::vec3 third = glm::cross(axis, normal);

    switch (settings.type) {
    case JointType::Fixed: {
        // One world frame is seen from both bodies, so the constraint starts without error and
        // holds the relative pose they have now. Its orientation does not matter, hence the
        // identity.
        const btTransform frame(btQuaternion::getIdentity(), physics::toBullet(detectedPoint(*first, second)));
        record.constraint =
            std::make_unique<btFixedConstraint>(*first, second, inBody(*first, frame), inBody(second, frame));
        break;
    }
    case JointType::Hinge: {
        // Bullet turns hinges about the frame's z axis.
        const btTransform frame = frameAt(anchor, normal, glm::cross(axis, normal), axis);
        record.constraint =
            std::make_unique<physics::LimitedHinge>(*first, second, inBody(*first, frame), inBody(second, frame));
        break;
    }
    case JointType::Ball: {
        const btTransform frame(btQuaternion::getIdentity(), physics::toBullet(anchor));
        record.constraint = std::make_unique<btPoint2PointConstraint>(*first, second, inBody(*first, frame).getOrigin(),
                                                                      inBody(second, frame).getOrigin());
        break;
    }
    case JointType::Slider: {
        // Bullet slides along the frame's x axis.
        const btTransform frame = frameAt(detectedPoint(*first, second), axis, normal, third);
        record.constraint =
            std::make_unique<physics::LimitedSlider>(*first, second, inBody(*first, frame), inBody(second, frame));
        break;
    }
    case JointType::Distance: {
        // Measured between the two entities' origins when connected; the anchor counts only when
        // this joint is tied to the world.
        const glm::vec3 from =
            record.connected != nullEntity ? glm::vec3(core_.scene.worldMatrix(record.connected)[3]) : anchor;
        const glm::vec3 to(pose[3]);
        const float atCreation = glm::length(to - from);
        // Taking the larger value keeps the maximum from falling below the minimum. Created 3
        // apart with minimum 0, the range is 0 to 3; created 1.5 apart with minimum 2, both limits
        // are 2 and the constraint becomes an equality.
        const float maxDistance = settings.maxDistance == JointSettings::kDistanceAtCreation
                                      ? std::max(atCreation, settings.minDistance)
                                      : settings.maxDistance;
        const btTransform fromFrame(btQuaternion::getIdentity(), physics::toBullet(from));
        const btTransform toFrame(btQuaternion::getIdentity(), physics::toBullet(to));
        record.constraint = std::make_unique<physics::DistanceConstraint>(
            *first, second, inBody(*first, fromFrame).getOrigin(), inBody(second, toFrame).getOrigin(),
            settings.minDistance, maxDistance, settings.springHz, settings.springDamping);
        break;
    }
    }
    // Bodies joined together still collide, as without the joint.
    core_.world.addConstraint(record.constraint.get(), false);
    // A sleeping body would not respond to its new joint.
    second.activate(true);
    // The record is stored first because refresh marks its settings as applied in the copy that
    // stays in the map.
    refresh(entity, joints_.emplace(entity, std::move(record)).first->second, joint);
}

void physics::JointPass::refresh(Entity entity, Joint& record, const JointComponent& joint)
{
    const JointSettings settings = jointSettings(joint);
    if (!settings.finite) {
        if (core_.firstWarning(entity, PhysicsWorld::Impl::kWarnJointValues)) {
            log::warn("Physics", "'{}' has a joint value that is not finite; its joint keeps its limits and motor",
                      core_.scene.nameOf(entity));
        }
        return;
    }
    // The range is written on the first refresh and then only when it changes, unlike the motor,
    // which is set every time.
    const bool newLimits =
        !record.limitsSet || settings.minLimit != record.live.minLimit || settings.maxLimit != record.live.maxLimit;
    const bool motor = settings.motorForce > 0.0f;
    btTypedConstraint& constraint = *record.constraint;
    // The casts below rely on sync having dropped any record whose type changed, so the type still
    // names the class that create built.
    switch (settings.type) {
    case JointType::Hinge: {
        auto& hinge = static_cast<physics::LimitedHinge&>(constraint);
        if (newLimits) {
            hinge.setRange(settings.minLimit, settings.maxLimit, isFreeRange(settings));
        }
        // Bullet limits a hinge motor by impulse, so the torque is spread over the step.
        hinge.enableAngularMotor(motor, physics::kBulletHingeSign * settings.motorSpeed,
                                 settings.motorForce * core_.stepDt);
        break;
    }
    case JointType::Slider: {
        auto& slider = static_cast<physics::LimitedSlider&>(constraint);
        if (newLimits) {
            slider.setRange(settings.minLimit, settings.maxLimit, isFreeRange(settings));
        }
        slider.setPoweredLinMotor(motor);
        slider.setTargetLinMotorVelocity(settings.motorSpeed);
        // Passed as a force, without the step length that the hinge needs: there, 60 over a step
        // of 1/60 s becomes an impulse of 1.
        slider.setMaxLinMotorForce(settings.motorForce);
        break;
    }
    // These have no range or motor to update; a distance joint's limits and spring are fixed when
    // it is built.
    case JointType::Fixed:
    case JointType::Ball:
    case JointType::Distance:
        break;
    }
    if (motor) {
        // A motor moves its bodies even when they have come to rest. Static and
        // kinematic sides ignore this.
        constraint.getRigidBodyA().activate();
        constraint.getRigidBodyB().activate();
    }
    // Reached only with finite settings, so the next comparison is against the last limits really
    // applied.
    record.live = settings;
    record.limitsSet = true;
}

void physics::JointPass::remove(Joint& record)
{
    if (record.constraint != nullptr) {
        // The world must let go first, or it would be left with a pointer to a freed constraint.
        core_.world.removeConstraint(record.constraint.get());
        record.constraint.reset();
    }
}

void physics::JointPass::releaseConstraintsOf(Entity entity)
{
    // Matches joints in both directions: the entity's own and those of others connected to it.
    dropRecords(
        joints_, [entity](Entity key, const Joint& record) { return key == entity || record.connected == entity; },
        [this](Entity, Joint& record) { remove(record); });
}

void physics::JointPass::clear()
{
    // Emptying the map alone would free the constraints while the world still pointed at them.
    for (auto& [entity, record] : joints_) {
        remove(record);
    }
    joints_.clear();
}

std::size_t physics::JointPass::builtCount() const
{
    // Records left without a constraint are not counted.
    return static_cast<std::size_t>(std::count_if(
        joints_.begin(), joints_.end(), [](const auto& entry) { return entry.second.constraint != nullptr; }));
}

} // namespace orvane
