#pragma once

// The ragdoll pass: one dynamic body per bone of a skinned model, joined to its
// parent bone by a cone-twist constraint. Sync builds ragdolls switched on and drops
// those switched off or gone; write back poses the bones from their bodies.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include <btBulletDynamicsCommon.h>

#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/PhysicsComponents.h>

namespace orvane::physics {

class RagdollPass {
public:
    struct RagdollBody {
        Entity entity = nullEntity; // the bone
        glm::vec3 scale{1.0f};      // the bone's world scale at creation
        btTransform shapeInBone;    // the body's frame in the bone's frame
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btRigidBody> body; // declared last: destroyed first
    };

    // Without parts: built without bones or over the body limit; stays until the
    // component is switched off or goes.
    struct RagdollInstance {
        std::vector<RagdollBody> parts; // parents before children
        std::vector<std::unique_ptr<btTypedConstraint>> constraints;
    };

    explicit RagdollPass(PhysicsWorld::Impl& core) : core_(core) {}

    void sync();
    void writeBack();
    void clear();
    // Parts of all built ragdolls.
    std::size_t bodyCount() const { return ragdollBodies_; }
    // True for a ragdoll entity whose ragdoll is built and for each of its bones.
    bool isRagdolled(Entity entity) const;

private:
    void create(Entity entity, const RagdollComponent& ragdoll);
    void remove(RagdollInstance& record);

    PhysicsWorld::Impl& core_;
    std::unordered_map<Entity, RagdollInstance> ragdolls_;
    std::size_t ragdollBodies_ = 0; // parts of all ragdolls
    // Bone entities of built ragdolls, with the number of ragdolls that hold each.
    std::unordered_map<Entity, std::uint32_t> ragdollBones_;
};

} // namespace orvane::physics
