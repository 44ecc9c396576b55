#pragma once

// The vehicle pass: a vehicle controller for each vehicle component on a dynamic
// body, with the driver's input. Sync builds and drops controllers after the bodies;
// before solve the controllers push the chassis through their wheels; write back
// places the wheel entities under the chassis just written.

#include <array>
#include <cstddef>
#include <memory>
#include <unordered_map>

#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/runtime/VehicleGeometry.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/PhysicsComponents.h>

#include "physics/vehicles/VehicleController.h"

namespace orvane::physics {

class VehiclePass {
public:
    struct Vehicle {
        std::unique_ptr<VehicleController> controller; // null without a dynamic chassis
        std::array<Entity, kVehicleWheelCount> wheels{nullEntity, nullEntity, nullEntity, nullEntity};
    };

    explicit VehiclePass(PhysicsWorld::Impl& core) : core_(core) {}

    void sync();
    void beforeSolve(float dt);
    void writeBack();
    // Drops the vehicle whose chassis is the entity's body.
    void releaseConstraintsOf(Entity entity);
    void clear();

    // PhysicsWorld's vehicle commands and questions.
    bool drive(Entity entity, float forward, float right, float brake, float handBrake);
    float speed(Entity entity) const;
    std::size_t builtCount() const;

private:
    void create(Entity entity, const VehicleComponent& vehicle);
    void remove(Vehicle& record);

    PhysicsWorld::Impl& core_;
    std::unordered_map<Entity, Vehicle> vehicles_;
};

} // namespace orvane::physics
