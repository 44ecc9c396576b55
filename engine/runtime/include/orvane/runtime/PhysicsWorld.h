#pragma once

// The rigid-body physics of one running scene. The world mirrors the scene's physics
// components into physics objects, advances them one fixed step at a time, writes
// the simulated poses back into the entities' transforms and collects the pairs of
// entities that started touching.
//
// The mirror is lazy and one-way: every step first builds a body for each new
// ColliderComponent (a static one without a RigidBodyComponent), a character for each
// new CharacterControllerComponent and a joint for each JointComponent, and drops
// those whose entity or component is gone. A body or character keeps the values it
// was built with; edit a component's fields and nothing changes until the component
// is removed and added again. The exception: a joint is rebuilt when its type or the
// name it connects to changes, and its limits and motor follow the component every
// step. Static bodies stay where they were built, kinematic bodies follow their
// entities every step, dynamic bodies move their entities while they are awake, and
// characters move their entities unless the entity was moved since the last step.
//
// Nothing throws. Components with non-finite values, and bodies over the limit of
// kMaxBodies, are skipped with a logged message and retried every step; a joint that
// names no body is logged once and left unconnected until its type or target
// changes. Queries and commands on an entity without the needed body or character
// answer false, zero or no hit. Not thread-safe: the thread that owns the simulation
// uses it.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include <orvane/runtime/Export.h>
#include <orvane/scene/Entity.h>

namespace orvane {

class Scene;

class ORVANE_RUNTIME_API PhysicsWorld {
public:
    static constexpr std::size_t kMaxBodies = 65536;

    struct RayHit {
        Entity entity = nullEntity;
        glm::vec3 point{0.0f, 0.0f, 0.0f};  // world space
        glm::vec3 normal{0.0f, 0.0f, 0.0f}; // world-space surface normal at the point
        float distance = 0.0f;
    };

    // Builds the bodies and characters of the scene as it is now (world transforms
    // are brought up to date first). The scene must outlive the world.
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Whether the scene has a collider, character controller or terrain.
    static bool sceneHasColliders(const Scene& scene);

    // One step of exactly dt seconds (no sub-steps, no interpolation); a dt that is
    // not a positive finite number only brings the bodies up to date with the scene.
    void step(float dt);

    // The pairs of entities that started touching during the last step, triggers
    // included, each as often as it was reported. Pairs not taken before the next
    // step are dropped by it.
    std::vector<std::pair<Entity, Entity>> takeContacts();

    // The project folder, against which asset paths of physics components resolve.
    void setProjectRoot(std::filesystem::path root);
    const std::filesystem::path& projectRoot() const;

    // Gravity of bodies (times their gravity factor) and characters; -9.81 on y at
    // first. A non-finite vector is ignored.
    void setGravity(const glm::vec3& gravity);
    glm::vec3 gravity() const;

    // A force for the next step, or with `impulse` an immediate change of momentum,
    // through the centre of mass of a dynamic body, which is woken. False (nothing
    // done) for other entities and for non-finite vectors.
    bool addForce(Entity entity, const glm::vec3& vector, bool impulse);
    // The body's linear velocity; zero for static bodies and entities without one
    // (characters included).
    glm::vec3 linearVelocity(Entity entity) const;
    // Sets a dynamic body's linear velocity (clamped to the speed limit) and wakes it.
    bool setLinearVelocity(Entity entity, const glm::vec3& velocity);

    // Characters. moveCharacter keeps the horizontal part (x, z) of the velocity as
    // the wanted walking velocity until it is set again; jumpCharacter starts a jump
    // with the given upward speed in the next step, only while the character stands
    // on walkable ground. False for entities without a character.
    bool moveCharacter(Entity entity, const glm::vec3& velocity);
    bool jumpCharacter(Entity entity, float speed);
    bool characterGrounded(Entity entity) const;

    // The nearest body along the ray within maxDistance; characters are not hit. No
    // hit for a direction shorter than 1e-6, a distance that is not positive, or
    // non-finite input.
    std::optional<RayHit> raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) const;

    std::size_t bodyCount() const;
    std::size_t characterCount() const;
    std::size_t jointCount() const; // joints that connect bodies

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane
