#pragma once

// The character pass: one virtual character per CharacterControllerComponent.
// Characters are synced after the solver has moved the bodies (and, for a step that
// moves nothing, with the other records), then walk, jump and fall against the solved
// world and write their entities' positions.

#include <cstddef>
#include <memory>
#include <unordered_map>

#include <glm/vec3.hpp>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/scene/Entity.h>

#include "physics/character/CharacterMover.h"

namespace orvane::physics {

class CharacterPass {
public:
    struct Character {
        std::unique_ptr<CharacterMover> mover;
        glm::vec3 wantedVelocity{0.0f}; // y always 0
        float verticalSpeed = 0.0f;     // carried from step to step
        float jumpSpeed = 0.0f;         // pending jump, 0 for none
        float gravityFactor = 1.0f;
        float stepHeight = 0.0f;
        glm::vec3 lastPosition{0.0f}; // after the previous step, to notice moves of the entity
    };

    explicit CharacterPass(PhysicsWorld::Impl& core) : core_(core) {}

    void sync();
    void afterSolve(float dt);
    // Characters drop what they remember of an object about to be destroyed.
    void forgetObject(const btCollisionObject& object);
    void clear();
    std::size_t count() const { return characters_.size(); }

    // PhysicsWorld's character commands and questions.
    bool move(Entity entity, const glm::vec3& velocity);
    bool jump(Entity entity, float speed);
    bool grounded(Entity entity) const;

private:
    void create(Entity entity);

    PhysicsWorld::Impl& core_;
    std::unordered_map<Entity, Character> characters_;
};

} // namespace orvane::physics
