#pragma once

// The inside of PhysicsWorld: the Bullet world, the bodies that mirror the scene's
// colliders, and one pass object per feature (terrain, joints, vehicles, ragdolls,
// buoyancy, characters), each with its records in its own folder. PhysicsWorld::step
// calls them at named points: sync (records follow the scene), before solve, after
// solve and write back.
//
// Our records own every Bullet object (Bullet owns none); teardown goes characters,
// joints, vehicles, ragdolls, terrain colliders, then bodies before the shapes they
// use, then the Bullet world. Constraints always leave the Bullet world before a body
// they hold does (releaseConstraintsOf).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include <btBulletDynamicsCommon.h>

#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/PhysicsComponents.h>

#include "physics/BulletGlobals.h"
#include "physics/ContactCollector.h"
#include "physics/PairRule.h"
#include "physics/SpeedLimitedWorld.h"
#include "physics/buoyancy/BuoyancyPass.h"
#include "physics/character/CharacterPass.h"
#include "physics/joints/JointPass.h"
#include "physics/ragdolls/RagdollPass.h"
#include "physics/terrain/TerrainPass.h"
#include "physics/vehicles/VehiclePass.h"

namespace orvane {

class Scene;

struct PhysicsWorld::Impl {
    struct Body {
        Entity entity = nullEntity;
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btMotionState> motionState; // dynamic bodies: reports the awake ones
        std::unique_ptr<btRigidBody> body;          // declared last: destroyed first
        BodyMotion motion = BodyMotion::Static;
        glm::vec3 shapeOffset{0.0f}; // shape centre in the entity's frame, scaled
        float gravityFactor = 1.0f;
        std::size_t listSlot = 0;      // in bodyList
        std::size_t kinematicSlot = 0; // in kinematicList, for kinematic bodies
    };

    // Reasons an entity was warned about, so each is logged once.
    enum Warning : std::uint32_t {
        kWarnBodyValues = 1u << 0,
        kWarnMotion = 1u << 1,
        kWarnShape = 1u << 2,
        kWarnCharacterValues = 1u << 3,
        kWarnKinematicPose = 1u << 4,
        kWarnJointValues = 1u << 5,
        kWarnJointType = 1u << 6,
        kWarnRagdollValues = 1u << 7,
        kWarnVehicleValues = 1u << 8,
    };

    explicit Impl(Scene& scene);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Body pass. Sync: drops records whose entity or collider is gone, builds new
    // ones. Before solve: kinematic bodies follow their entities. Write back: dynamic
    // bodies Bullet moved move their entities.
    void syncBodies();
    void followKinematics();
    void writeBackBodies();
    void createBody(Entity entity);
    // Takes the body out of the Bullet world and drops its record.
    void removeBody(Entity entity);

    // Drops the joints and the vehicle that hold an entity's body, before that body
    // (or terrain collider) leaves.
    void releaseConstraintsOf(Entity entity);
    // Bodies, ragdoll parts and terrain colliders together, against kMaxBodies.
    std::size_t totalBodyCount() const;
    // Characters drop what they remember of an object about to be destroyed.
    void forgetObject(const btCollisionObject& object);

    // True the first time an entity is warned about for this reason.
    bool firstWarning(Entity entity, Warning reason);
    // Forgets the warnings of entities that are gone.
    void forgetWarnings();

    Scene& scene;
    physics::BulletGlobals globals;
    btDefaultCollisionConfiguration collisionConfiguration;
    btCollisionDispatcher dispatcher{&collisionConfiguration};
    btDbvtBroadphase broadphase;
    physics::PairRuleFilter pairRule;
    btSequentialImpulseConstraintSolver solver;
    physics::SpeedLimitedWorld world{&dispatcher, &broadphase, &solver, &collisionConfiguration};
    physics::ContactCollector contacts;
    // The other side of joints and limits that hang on the world; never in the world.
    btRigidBody fixedBody{0.0f, nullptr, nullptr};

    // Records by entity; map nodes stay put, so the lists below point into them.
    std::unordered_map<Entity, Body> bodies;
    std::vector<Body*> bodyList;      // every record, for walks in memory order
    std::vector<Body*> kinematicList; // the kinematic records
    std::vector<Body*> movedBodies;   // dynamic records Bullet moved in this step
    // Entities whose transforms this step wrote back, in the order written.
    std::vector<Entity> writtenEntities;
    std::filesystem::path projectRoot;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    // The last valid step length: hinge motor limits are impulses per step.
    float stepDt = 1.0f / 60.0f;

    std::unordered_map<Entity, std::uint32_t> warnings;
    // The body limit is reported once until a body is added or removed.
    bool bodyLimitReported = false;

    // The features, after the Bullet world they use (and so destroyed before it).
    physics::TerrainPass terrains{*this};
    physics::JointPass joints{*this};
    physics::VehiclePass vehicles{*this};
    physics::RagdollPass ragdolls{*this};
    physics::BuoyancyPass buoyancy{*this};
    physics::CharacterPass characters{*this};
};

} // namespace orvane
