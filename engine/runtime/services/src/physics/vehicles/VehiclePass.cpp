/*
 * Keeps a controller for each usable vehicle component and links it to the physics world and the
 * scene. The sync step creates and drops records, drive stores input, beforeSolve applies the
 * wheel impulses ahead of the solver, and writeBack places the wheel entities from the solved
 * chassis pose. A record may have no controller, so the methods check for that before using one.
 * The world refers to the tilt limit inside the controller, which is why records are taken down
 * through remove.
 */
#include "physics/vehicles/VehiclePass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <orvane/core/Log.h>
#include <orvane/core/MathUtils.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneMirror.h>
#include <orvane/scene/WorldPose.h>

#include "physics/BulletMath.h"
#include "physics/PhysicsWorldImpl.h"

namespace orvane {
namespace {

// Wheel entities are the vehicle's children with these exact names.
constexpr std::array<std::string_view, kVehicleWheelCount> kWheelNames{"Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR"};

bool finite(const VehicleComponent& v)
{
    return isFinite(v.wheelRadius) && isFinite(v.wheelWidth) && isFinite(v.suspensionLength) &&
           isFinite(v.engineTorque) && isFinite(v.maxSteer);
}

} // namespace

void physics::VehiclePass::sync()
{
    const SceneMirror<VehicleComponent> mirror(core_.scene.registry());
    mirror.dropStale(vehicles_, [this](Entity, Vehicle& record) { remove(record); });
    mirror.addMissing(vehicles_, [this](Entity entity, const VehicleComponent& vehicle) { create(entity, vehicle); });
}

// Wheel children are looked up by name only here, so one added or renamed later is not picked up
// until the vehicle is built again.
void physics::VehiclePass::create(Entity entity, const VehicleComponent& vehicle)
{
    const auto chassis = core_.bodies.find(entity);
    const ColliderComponent* collider = core_.scene.registry().tryGet<ColliderComponent>(entity);
    if (chassis == core_.bodies.end() || chassis->second.motion != BodyMotion::Dynamic || collider == nullptr) {
        log::warn("Physics", "vehicle '{}' needs a Collider and a dynamic Rigid Body", core_.scene.nameOf(entity));
        // The empty record marks the vehicle as handled, so the warning above is not logged at
        // every sync.
        vehicles_.emplace(entity, Vehicle{});
        return;
    }
    // No record is stored in this case, so a later sync can try again once the values are finite.
    // That is why the log needs its own guard against repeats.
    if (!finite(vehicle)) {
        if (core_.firstWarning(entity, PhysicsWorld::Impl::kWarnVehicleValues)) {
            log::warn("Physics", "skipping the vehicle of '{}': it holds a value that is not finite",
                      core_.scene.nameOf(entity));
        }
        return;
    }
    const WorldPose pose = decomposeTransform(core_.scene.worldMatrix(entity));
    PhysicsWorld::Impl::Body& body = chassis->second;
    Vehicle record;
    record.controller = std::make_unique<physics::VehicleController>(
        *body.body, core_.fixedBody, vehicleGeometry(vehicle, *collider, pose.scale), body.shapeOffset);
    core_.world.addConstraint(&record.controller->tiltLimit(), false);
    // When several children share a name, the last one wins.
    for (const Entity child : core_.scene.childrenOf(entity)) {
        const auto name = std::find(kWheelNames.begin(), kWheelNames.end(), core_.scene.nameOf(child));
        if (name != kWheelNames.end()) {
            record.wheels[static_cast<std::size_t>(name - kWheelNames.begin())] = child;
        }
    }
    // Moving the record is fine after addConstraint: the controller is on the heap, so the address
    // of its tilt limit doesn't change.
    vehicles_.emplace(entity, std::move(record));
}

// The constraint has to leave the world before the controller that owns it is destroyed, or the
// world would keep a dangling pointer. An empty record needs nothing.
void physics::VehiclePass::remove(Vehicle& record)
{
    if (record.controller != nullptr) {
        core_.world.removeConstraint(&record.controller->tiltLimit());
        record.controller.reset();
    }
}

void physics::VehiclePass::beforeSolve(float dt)
{
    for (auto& [entity, record] : vehicles_) {
        if (record.controller != nullptr) {
            record.controller->update(core_.world, dt);
        }
    }
}

void physics::VehiclePass::writeBack()
{
    ComponentStorage<TransformComponent>* transforms = core_.scene.registry().storage<TransformComponent>();
    if (transforms == nullptr) {
        return;
    }
    for (auto& [entity, record] : vehicles_) {
        if (record.controller == nullptr) {
            continue;
        }
        // The wheels hang from the vehicle's simulated pose, which the scene may not
        // have caught up with yet.
        const btTransform& chassis = record.controller->chassis().getCenterOfMassTransform();
        const glm::quat rotation = physics::toGlm(chassis.getRotation());
        // Undoes the collider offset to get from the body back to the entity: with an offset of
        // (0, 0.5, 0), no rotation and the body at height 1.5, the entity is at 1.0. The lookup
        // throws if the body is gone, so a vehicle with a controller must be released before its
        // body is erased.
        const glm::vec3 position = physics::toGlm(chassis.getOrigin()) - rotation * core_.bodies.at(entity).shapeOffset;
        // The simulated pose has no scale, so it is taken from the scene.
        const glm::vec3 scale = decomposeTransform(core_.scene.worldMatrix(entity)).scale;
        const glm::mat4 vehicleWorld =
            glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(glm::mat4(1.0f), scale);
        for (std::size_t i = 0; i < kVehicleWheelCount; ++i) {
            TransformComponent* transform =
                core_.scene.registry().valid(record.wheels[i]) ? transforms->tryGet(record.wheels[i]) : nullptr;
            if (transform == nullptr) {
                continue;
            }
            const btTransform wheel = record.controller->wheelPose(i);
            setWorldPose(*transform, vehicleWorld, physics::toGlm(wheel.getOrigin()),
                         physics::toGlm(wheel.getRotation()));
            core_.writtenEntities.push_back(record.wheels[i]);
        }
    }
}

// To be called while the chassis body still exists, since the controller and its constraint refer
// to it. Erasing the record also lets a later sync build the vehicle anew.
void physics::VehiclePass::releaseConstraintsOf(Entity entity)
{
    const auto vehicle = vehicles_.find(entity);
    if (vehicle != vehicles_.end()) {
        remove(vehicle->second);
        vehicles_.erase(vehicle);
    }
}

void physics::VehiclePass::clear()
{
    for (auto& [entity, record] : vehicles_) {
        // Clearing the map alone would destroy the tilt limits while the world still lists them.
        remove(record);
    }
    vehicles_.clear();
}

bool physics::VehiclePass::drive(Entity entity, float forward, float right, float brake, float handBrake)
{
    const auto found = vehicles_.find(entity);
    // Values that are not finite are refused before clamping, because std::clamp lets NaN through.
    // The earlier input then stays in force.
    if (found == vehicles_.end() || found->second.controller == nullptr ||
        !(isFinite(forward) && isFinite(right) && isFinite(brake) && isFinite(handBrake))) {
        return false;
    }
    physics::VehicleController& controller = *found->second.controller;
    controller.setInput(std::clamp(forward, -1.0f, 1.0f), std::clamp(right, -1.0f, 1.0f), std::clamp(brake, 0.0f, 1.0f),
                        std::clamp(handBrake, 0.0f, 1.0f));
    // Steering wakes the chassis too, as update skips a sleeping one and the front wheels would
    // not turn. Braking alone doesn't wake it.
    if (forward != 0.0f || right != 0.0f) {
        controller.chassis().activate();
    }
    return true;
}

float physics::VehiclePass::speed(Entity entity) const
{
    const auto found = vehicles_.find(entity);
    if (found == vehicles_.end() || found->second.controller == nullptr) {
        return 0.0f;
    }
    const btRigidBody& chassis = found->second.controller->chassis();
    // Speed is measured along the chassis's own -Z axis, so it is negative in reverse and leaves
    // out sideways sliding.
    const btVector3 forward = chassis.getCenterOfMassTransform().getBasis() * btVector3(0, 0, -1);
    return chassis.getLinearVelocity().dot(forward);
}

// Records without a controller stay in the map, so its size would count vehicles that were not
// built.
std::size_t physics::VehiclePass::builtCount() const
{
    return static_cast<std::size_t>(std::count_if(
        vehicles_.begin(), vehicles_.end(), [](const auto& entry) { return entry.second.controller != nullptr; }));
}

} // namespace orvane
