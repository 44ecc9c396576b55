#pragma once

// A virtual character: an upright capsule, not a body, that moves itself through a
// Bullet world with shape sweeps and contact tests. It slides along what it hits,
// treats slopes steeper than its limit as walls when walking into them, recovers
// from penetration, knows what it stands on (walkable ground, steep ground, touching
// without support, or nothing), sticks to the floor when walking down, walks up
// steps, carries the velocity of the body it stands on, pushes dynamic bodies with
// bounded strength and reports each object it starts touching. Triggers do not
// block it but are reported while it overlaps them. It never rotates.
//
// The position is the bottom of the capsule. Bodies the world removes must be
// forgotten (forgetObject) before the next update. Not thread-safe.

#include <vector>

#include <glm/vec3.hpp>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

class btCollisionWorld;

namespace orvane::physics {

enum class GroundState {
    OnGround,      // supported by walkable ground
    OnSteepGround, // supported, but only by slopes steeper than the limit
    NotSupported,  // touching something that does not support it
    InAir,         // touching nothing
};

struct CharacterShape {
    float radius = 0.3f;
    float height = 1.8f;        // whole capsule, at least 2 * radius
    float maxSlopeRadians = 0.87f; // a limit within 0.8 degrees of 0 switches the slope test off
};

// The character's fixed tuning.
struct CharacterTuning {
    float mass = 70.0f;        // kg, for pushing bodies
    float maxStrength = 100.0f; // N, the largest push on a body
    float predictiveContactDistance = 0.1f;
    int collisionIterations = 5;
    float padding = 0.02f; // distance kept from surfaces
    float collisionTolerance = 0.001f;
    float penetrationRecoverySpeed = 1.0f; // share of a penetration undone per update
};

// What one update may do besides moving: stick to the floor when walking down and
// walk up steps.
struct MoveOptions {
    glm::vec3 stickToFloorStepDown{0.0f, -0.5f, 0.0f};
    glm::vec3 walkStairsStepUp{0.0f, 0.4f, 0.0f};
    float walkStairsMinStepForward = 0.02f;
    float walkStairsStepForwardTest = 0.15f;
    float walkStairsCosAngleForwardContact = 0.258819f; // cos 75 degrees
    glm::vec3 walkStairsStepDownExtra{0.0f, 0.0f, 0.0f};
};

class CharacterContactListener {
public:
    virtual ~CharacterContactListener() = default;
    virtual void contactAdded(const btCollisionObject& other) = 0;
};

class CharacterMover {
public:
    CharacterMover(btCollisionWorld& world, const CharacterShape& shape, const glm::vec3& position,
                   const CharacterTuning& tuning = {});
    CharacterMover(const CharacterMover&) = delete;
    CharacterMover& operator=(const CharacterMover&) = delete;

    const glm::vec3& position() const { return position_; }
    void setPosition(const glm::vec3& position) { position_ = position; }
    const glm::vec3& linearVelocity() const { return velocity_; }
    void setLinearVelocity(const glm::vec3& velocity) { velocity_ = velocity; }

    // From the last update; InAir before the first.
    GroundState groundState() const { return groundState_; }
    const glm::vec3& groundVelocity() const { return groundVelocity_; }
    // The velocity of the ground object at the ground point, read now.
    void updateGroundVelocity();

    // Moves by the linear velocity over dt, then sticks to the floor and walks up
    // steps as the options allow. Gravity gives the weight pressed on dynamic ground.
    void extendedUpdate(float dt, const glm::vec3& gravity, const MoveOptions& options,
                        CharacterContactListener* listener);

    // The world is about to destroy this object.
    void forgetObject(const btCollisionObject& object);

private:
    struct Contact {
        const btCollisionObject* object = nullptr;
        glm::vec3 pointOnCharacter{0.0f};
        glm::vec3 pointOnOther{0.0f};
        glm::vec3 normal{0.0f}; // from the other object towards the character
        float distance = 0.0f;  // negative while penetrating
        glm::vec3 otherVelocity{0.0f};
        bool sensor = false;
        bool touching = false;
    };
    struct SweepHit {
        const btCollisionObject* object = nullptr;
        float fraction = 1.0f;
        glm::vec3 normal{0.0f};
        glm::vec3 point{0.0f};
    };
    // An object touched in an update, by pointer and tag: a new object at a freed
    // address is a different touch.
    struct Touch {
        const btCollisionObject* object = nullptr;
        int tag = 0;
        bool operator==(const Touch&) const = default;
    };

    glm::vec3 centreAt(const glm::vec3& position) const;
    bool isSteep(const glm::vec3& normal) const;
    bool sweep(const glm::vec3& from, const glm::vec3& displacement, SweepHit& hit) const;
    // How far along a sweep the character may go and still keep its padding.
    glm::vec3 safeTravel(const glm::vec3& displacement, const SweepHit& hit) const;
    glm::vec3 moveShape(glm::vec3 position, glm::vec3& velocity, glm::vec3 displacement, float dt, bool push);
    void gatherContacts(const glm::vec3& position, std::vector<Contact>& contacts) const;
    void recoverFromPenetration();
    void refreshContacts(bool skipVelocityCheck);
    void pressOnGround(const glm::vec3& gravity, float dt);
    bool stickToFloor(const glm::vec3& stepDown);
    bool canWalkStairs(const glm::vec3& velocity, glm::vec3& steepNormal) const;
    bool walkStairs(const glm::vec3& stepUp, const glm::vec3& stepForward, const glm::vec3& stepForwardTest,
                    const glm::vec3& stepDownExtra);
    void touch(const btCollisionObject& object);
    void reportNewTouches(CharacterContactListener* listener);

    btCollisionWorld& world_;
    CharacterShape shape_;
    CharacterTuning tuning_;
    float cosMaxSlope_;
    btCapsuleShape capsule_;
    mutable btCollisionObject probe_; // the capsule placed for contact tests

    glm::vec3 position_;
    glm::vec3 velocity_{0.0f};
    GroundState groundState_ = GroundState::InAir;
    const btCollisionObject* groundObject_ = nullptr;
    glm::vec3 groundPoint_{0.0f};
    glm::vec3 groundNormal_{0.0f, 1.0f, 0.0f};
    glm::vec3 groundVelocity_{0.0f};
    std::vector<Contact> contacts_;
    std::vector<Touch> touches_;
    std::vector<Touch> previousTouches_;
};

} // namespace orvane::physics
