#pragma once

// The inside of PhysicsWorld: the Bullet world and the records that mirror the
// scene's physics components. Our records own every Bullet object (Bullet owns
// none); teardown goes characters, joints, vehicles, ragdolls, terrain colliders,
// then bodies before the shapes they use, then the Bullet world. Constraints always
// leave the Bullet world before a body they hold does (releaseConstraintsOf).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

#include <orvane/runtime/JointSettings.h>
#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/runtime/VehicleGeometry.h>
#include <orvane/scene/Entity.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/WorldComponents.h>

#include "physics/BulletGlobals.h"
#include "physics/ContactCollector.h"
#include "physics/PairRule.h"
#include "physics/SpeedLimitedWorld.h"
#include "physics/character/CharacterMover.h"
#include "physics/vehicles/VehicleController.h"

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

    struct Joint {
        std::unique_ptr<btTypedConstraint> constraint; // null when it found nothing to connect to
        Entity connected = nullEntity;                 // null for the fixed world
        JointType type = JointType::Hinge;             // the component's value at creation
        std::string connectedTo;                       // the component's value at creation
        JointSettings live;                            // limits and motor last given to the constraint
        bool limitsSet = false;
    };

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

    struct Vehicle {
        std::unique_ptr<physics::VehicleController> controller; // null without a dynamic chassis
        std::array<Entity, kVehicleWheelCount> wheels{nullEntity, nullEntity, nullEntity, nullEntity};
    };

    struct TerrainBody {
        std::uint64_t key = 0; // terrainBodyKey the collider was built for
        std::vector<glm::vec3> positions; // world space; the mesh reads them in place
        std::vector<std::uint32_t> indices;
        std::unique_ptr<btTriangleIndexVertexArray> mesh;
        std::unique_ptr<btTriangleInfoMap> edges; // smooths contacts on inner edges
        std::unique_ptr<btBvhTriangleMeshShape> shape;
        std::unique_ptr<btRigidBody> body; // declared last: destroyed first
    };

    struct Character {
        std::unique_ptr<physics::CharacterMover> mover;
        glm::vec3 wantedVelocity{0.0f}; // y always 0
        float verticalSpeed = 0.0f;     // carried from step to step
        float jumpSpeed = 0.0f;         // pending jump, 0 for none
        float gravityFactor = 1.0f;
        float stepHeight = 0.0f;
        glm::vec3 lastPosition{0.0f}; // after the previous step, to notice moves of the entity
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

    // Reports what characters start touching into the world's collector.
    class CharacterContacts final : public physics::CharacterContactListener {
    public:
        CharacterContacts(physics::ContactCollector& collector, Entity character)
            : collector_(collector), character_(character)
        {
        }
        void contactAdded(const btCollisionObject& other) override;

    private:
        physics::ContactCollector& collector_;
        Entity character_;
    };

    explicit Impl(Scene& scene);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Body pass: drops records whose entity or collider is gone, builds new ones.
    void syncBodies();
    void createBody(Entity entity);
    // Takes the body out of the Bullet world and drops its record.
    void removeBody(Entity entity);
    void followKinematics();
    void writeBackBodies();

    // Terrain pass: colliders rebuilt whenever their key changes.
    void syncTerrains();
    void createTerrain(Entity entity, const TerrainComponent& terrain, std::uint64_t key);
    void removeTerrain(TerrainBody& record);
    static std::uint64_t terrainBodyKey(const TerrainComponent& terrain, const glm::mat4& world,
                                        const std::filesystem::path& projectRoot);

    // Joint pass; releaseConstraintsOf drops the joints and vehicle that hold an
    // entity's body, before that body leaves.
    void syncJoints();
    void createJoint(Entity entity, const JointComponent& joint);
    void refreshJoint(Entity entity, Joint& record, const JointComponent& joint);
    void removeJoint(Joint& record);
    void releaseConstraintsOf(Entity entity);
    Entity findNamed(const std::string& name) const;

    void syncVehicles();
    void createVehicle(Entity entity, const VehicleComponent& vehicle);
    void removeVehicle(Vehicle& record);
    void updateVehicles(float dt);
    void writeBackVehicles();

    void syncRagdolls();
    void createRagdoll(Entity entity, const RagdollComponent& ragdoll);
    void removeRagdoll(RagdollInstance& record);
    void writeBackRagdolls();

    // Lifts dynamic bodies inside water rectangles, before the solver runs.
    void applyBuoyancy(float dt);

    // Bodies, ragdoll parts and terrain colliders together, against kMaxBodies.
    std::size_t totalBodyCount() const;
    // Characters drop what they remember of an object about to be destroyed.
    void forgetObject(const btCollisionObject& object);

    void syncCharacters();
    void createCharacter(Entity entity);
    void updateCharacters(float dt);

    // True the first time an entity is warned about for this reason.
    bool firstWarning(Entity entity, Warning reason);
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
    std::unordered_map<Entity, Character> characters;
    std::unordered_map<Entity, Joint> joints;
    std::unordered_map<Entity, Vehicle> vehicles;
    std::unordered_map<Entity, RagdollInstance> ragdolls;
    std::size_t ragdollBodies = 0; // parts of all ragdolls
    // Bone entities of built ragdolls, with the number of ragdolls that hold each.
    std::unordered_map<Entity, std::uint32_t> ragdollBones;
    std::unordered_map<Entity, TerrainBody> terrains;
    // Terrains whose collider could not be built, by the key that failed: not retried
    // (nor logged again) until the key changes.
    std::unordered_map<Entity, std::uint64_t> failedTerrains;
    std::filesystem::path projectRoot;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    // The last valid step length: hinge motor limits are impulses per step.
    float stepDt = 1.0f / 60.0f;

    std::unordered_map<Entity, std::uint32_t> warnings;
    // The body limit is reported once until a body is added or removed.
    bool bodyLimitReported = false;
};

} // namespace orvane
