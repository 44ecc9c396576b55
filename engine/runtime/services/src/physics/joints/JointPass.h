#pragma once

// The joint pass: Bullet constraints built from joint components between an entity's
// body and a named other body or the fixed world, with their live limits and motors.
// Runs at the sync point, after the bodies and terrain colliders it may connect.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include <btBulletDynamicsCommon.h>

#include <orvane/runtime/JointSettings.h>
#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/PhysicsComponents.h>

namespace orvane::physics {

class JointPass {
public:
    struct Joint {
        std::unique_ptr<btTypedConstraint> constraint; // null when it found nothing to connect to
        Entity connected = nullEntity;                 // null for the fixed world
        JointType type = JointType::Hinge;             // the component's value at creation
        std::string connectedTo;                       // the component's value at creation
        JointSettings live;                            // limits and motor last given to the constraint
        bool limitsSet = false;
    };

    explicit JointPass(PhysicsWorld::Impl& core) : core_(core) {}

    // Drops joints whose component went or changed its type or the name it connects
    // to, builds new ones, and gives every built joint its component's limits and motor.
    void sync();
    // Drops the joints that hold the entity's body.
    void releaseConstraintsOf(Entity entity);
    // Takes every constraint out of the Bullet world and drops the records.
    void clear();
    // Joints that connect bodies.
    std::size_t builtCount() const;

private:
    void create(Entity entity, const JointComponent& joint);
    void refresh(Entity entity, Joint& record, const JointComponent& joint);
    void remove(Joint& record);
    Entity findNamed(const std::string& name) const;

    PhysicsWorld::Impl& core_;
    std::unordered_map<Entity, Joint> joints_;
};

} // namespace orvane::physics
