#pragma once

// The rigid-body physics of one running scene. The world mirrors the scene's physics
// components into physics objects, advances them one fixed step at a time, writes
// the simulated poses back into the entities' transforms and collects the pairs of
// entities that started touching.
//
// The mirror is lazy and one-way: every step first builds a body for each new
// ColliderComponent (a static one without a RigidBodyComponent), a character for each
// new CharacterControllerComponent, a static collider for each TerrainComponent, a
// joint for each JointComponent, a vehicle for each VehicleComponent and a ragdoll for
// each active RagdollComponent, and drops those whose entity or component is gone. A
// body or character keeps the values it was built with; edit a component's fields and
// nothing changes until the component is removed and added again. The exceptions: a
// terrain collider is rebuilt whenever its grid, transform or the project folder
// changes; a joint is rebuilt when its type or the name it connects to changes, and
// its limits and motor follow the component every step; a ragdoll is rebuilt from the
// bones' current poses when it is switched off and on. Static bodies stay where they
// were built, kinematic bodies follow their entities every step, dynamic bodies move
// their entities while they are awake, characters move their entities unless the
// entity was moved since the last step, and ragdolls and vehicle wheels write their
// bones and wheel entities every step. Dynamic bodies whose centre lies over a water
// surface (WaterComponent with buoyancy > 0) are lifted by the part of them below it.
//
// Nothing throws. Components with non-finite values, and bodies over the limit of
// kMaxBodies (bodies, ragdoll parts and terrain colliders together), are skipped with
// a logged message and retried every step; a joint that names no body, a vehicle
// without a dynamic chassis and a ragdoll without bones are logged once and left
// unbuilt until their component changes. Queries and commands on an entity without
// the needed body, character or vehicle answer false, zero or no hit. Not
// thread-safe: the thread that owns the simulation uses it.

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

    // The entities whose transforms the last step wrote (bodies, characters, vehicle
    // wheels, ragdoll bones), in the order written; none after a step of no time.
    const std::vector<Entity>& movedEntities() const;

    // The project folder, against which terrain heightmaps resolve; terrain colliders
    // are brought up to date with it at once.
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

    // Vehicles. driveVehicle sets the driver's input until it is set again: forward
    // (negative reverses) and right (steering) clamped to [-1, 1], brake and hand
    // brake clamped to [0, 1]; forward or steering wakes the chassis. False (nothing
    // set) for entities without a built vehicle and for non-finite input.
    bool driveVehicle(Entity entity, float forward, float right, float brake, float handBrake);
    // The chassis's speed along its forward axis (-Z), negative when rolling backwards;
    // 0 without a built vehicle.
    float vehicleSpeed(Entity entity) const;

    // True for a ragdoll entity whose ragdoll is built and for each of its bone
    // entities: physics owns their poses, so animation leaves them alone.
    bool isRagdolled(Entity entity) const;

    // The nearest body along the ray within maxDistance; characters are not hit. No
    // hit for a direction shorter than 1e-6, a distance that is not positive, or
    // non-finite input.
    std::optional<RayHit> raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) const;

    std::size_t bodyCount() const;
    std::size_t characterCount() const;
    std::size_t jointCount() const;       // joints that connect bodies
    std::size_t ragdollBodyCount() const; // parts of all built ragdolls
    std::size_t vehicleCount() const;     // built vehicles
    std::size_t terrainCount() const;     // terrain colliders

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane
