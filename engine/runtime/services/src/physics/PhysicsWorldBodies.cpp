// The body pass: rigid bodies built from collider and rigid-body components, the
// kinematic follow and the write-back of dynamic bodies.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <orvane/core/Log.h>
#include <orvane/core/MathUtils.h>
#include <orvane/runtime/ColliderGeometry.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneMirror.h>
#include <orvane/scene/WorldPose.h>

#include "physics/BodyDefaults.h"
#include "physics/BulletMath.h"
#include "physics/ObjectTags.h"
#include "physics/PhysicsWorldImpl.h"

namespace orvane {
namespace {

// Bullet takes a mass of zero to mean a static body, so a dynamic body's mass is raised to at
// least this.
constexpr float kMinMass = 0.001f;

// One NaN or infinity in a body's values poisons every body it touches inside Bullet,
// so a component is checked before it is built.
bool finite(const ColliderComponent& c)
{
    return isFinite(c.size) && isFinite(c.radius) && isFinite(c.height) && isFinite(c.offset);
}

bool finite(const RigidBodyComponent& r)
{
    return isFinite(r.mass) && isFinite(r.friction) && isFinite(r.restitution) && isFinite(r.linearDamping) &&
           isFinite(r.angularDamping) && isFinite(r.gravityFactor);
}

bool isKnownMotion(BodyMotion motion)
{
    switch (motion) {
    case BodyMotion::Static:
    case BodyMotion::Kinematic:
    case BodyMotion::Dynamic:
        return true;
    }
    return false;
}

// Bullet hands the motion state of every awake dynamic body its pose after each
// step; that is how the write-back learns which bodies moved without visiting the
// sleeping ones.
class MovedBodies final : public btMotionState {
public:
    // Keeps references to the record and the list, so both must outlive it. The record owns this
    // object and sits in a map node that does not move.
    MovedBodies(const btTransform& start, PhysicsWorld::Impl::Body& record,
                std::vector<PhysicsWorld::Impl::Body*>& moved)
        : start_(start),
          record_(record),
          moved_(moved)
    {
    }
    // Bullet asks for this once, when the body is constructed, to learn its first pose.
    void getWorldTransform(btTransform& pose) const override { pose = start_; }
    // Only the fact of the call counts: writeBackBodies reads the pose from the body itself.
    void setWorldTransform(const btTransform&) override { moved_.push_back(&record_); }

private:
    btTransform start_;
    PhysicsWorld::Impl::Body& record_;
    std::vector<PhysicsWorld::Impl::Body*>& moved_;
};

std::unique_ptr<btCollisionShape> makeShape(const ColliderGeometry& geometry)
{
    switch (geometry.shape) {
    case ColliderShape::Sphere:
        return std::make_unique<btSphereShape>(geometry.radius);
    case ColliderShape::Capsule:
        // Bullet's capsule height runs between the centres of the two caps: radius 0.3 and half
        // height 0.5 give a height of 1.0 and a capsule 1.6 tall.
        return std::make_unique<btCapsuleShape>(geometry.radius, 2.0f * geometry.halfHeight);
    case ColliderShape::Box:
        // Leaves the switch instead of returning, so a shape value outside the enumerators becomes
        // a box too.
        break;
    }
    auto box = std::make_unique<btBoxShape>(physics::toBullet(geometry.halfExtents));
    box->setMargin(geometry.convexRadius); // rounds the edges inside the extents
    return box;
}

} // namespace

// Each reason is one bit in the entity's mask, which starts at zero on first use. With
// kWarnBodyValues (1) already given, kWarnShape (4) finds its bit clear, returns true and leaves
// 5; a second kWarnShape returns false.
bool PhysicsWorld::Impl::firstWarning(Entity entity, Warning reason)
{
    std::uint32_t& given = warnings[entity];
    const bool first = (given & reason) == 0;
    given |= reason;
    return first;
}

void PhysicsWorld::Impl::forgetWarnings()
{
    if (!warnings.empty()) {
        // Entries go only with their entity, so a value that is corrected and then breaks again is
        // not logged a second time.
        std::erase_if(warnings, [this](const auto& entry) { return !scene.isValid(entry.first); });
    }
}

void PhysicsWorld::Impl::syncBodies()
{
    const SceneMirror<ColliderComponent> mirror(scene.registry());
    // Dropped in the list's order rather than the map's: each removal moves the last
    // record, and the Bullet world's last body, into the freed place.
    for (std::size_t slot = 0; slot < bodyList.size();) {
        const Entity entity = bodyList[slot]->entity;
        if (mirror.componentOf(entity) == nullptr) {
            removeBody(entity); // the last record moves into this slot
        } else {
            ++slot;
        }
    }
    // Building comes after dropping, so the places just freed already count against kMaxBodies.
    mirror.addMissing(bodies, [this](Entity entity, const ColliderComponent&) { createBody(entity); });
}

// Every check that can refuse the entity comes before the map insert, so a refusal leaves no
// half-built record behind. Once inserted, the record's address is shared with the motion state
// and the lists, and the function runs to its end.
void PhysicsWorld::Impl::createBody(Entity entity)
{
    Registry& registry = scene.registry();
    const ColliderComponent& collider = registry.get<ColliderComponent>(entity);
    const RigidBodyComponent* rigidBody = registry.tryGet<RigidBodyComponent>(entity);
    const glm::mat4 worldPose = scene.worldMatrix(entity);
    if (!isFinite(worldPose) || !finite(collider) || (rigidBody != nullptr && !finite(*rigidBody))) {
        if (firstWarning(entity, kWarnBodyValues)) {
            log::warn("Physics",
                      "skipping the collider of '{}': its transform, collider or rigid body holds a value "
                      "that is not finite",
                      scene.nameOf(entity));
        }
        return;
    }

    BodyMotion motion = rigidBody != nullptr ? rigidBody->motion : BodyMotion::Static;
    if (!isKnownMotion(motion)) {
        if (firstWarning(entity, kWarnMotion)) {
            log::warn("Physics", "'{}' has an unknown motion type {}; using Dynamic", scene.nameOf(entity),
                      static_cast<int>(motion));
        }
        motion = BodyMotion::Dynamic;
    }
    if (!isKnownShape(collider.shape) && firstWarning(entity, kWarnShape)) {
        log::warn("Physics", "'{}' has an unknown collider shape {}; using Box", scene.nameOf(entity),
                  static_cast<int>(collider.shape));
    }

    // The limit covers ragdoll parts and terrain colliders as well, so it can be reached with far
    // fewer entries in bodies.
    if (totalBodyCount() >= PhysicsWorld::kMaxBodies) {
        if (!bodyLimitReported) {
            bodyLimitReported = true;
            log::error("Physics", "could not create a body for '{}' (body limit reached?)", scene.nameOf(entity));
        }
        return;
    }

    const WorldPose pose = decomposeTransform(worldPose);
    const ColliderGeometry geometry = colliderGeometry(collider, pose.scale);
    Body& record = bodies[entity];
    record.entity = entity;
    record.shape = makeShape(geometry);
    record.motion = motion;
    record.shapeOffset = geometry.offset;
    record.gravityFactor = rigidBody != nullptr ? rigidBody->gravityFactor : 1.0f;

    // The body sits at the shape's centre, so an offset shape turns about its own
    // centre; the write-back takes the offset off again.
    const btTransform start(physics::toBullet(pose.rotation),
                            physics::toBullet(pose.position + pose.rotation * geometry.offset));
    // rigidBody cannot be null in the Dynamic case, because an entity without the component was
    // given Static above. Static and kinematic bodies get mass zero, which Bullet requires of
    // them; a dynamic mass of 0 becomes 0.001.
    const float mass = motion == BodyMotion::Dynamic ? std::max(kMinMass, rigidBody->mass) : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f) {
        record.shape->calculateLocalInertia(mass, inertia);
        // Only dynamic bodies get a motion state, so movedBodies holds no static or kinematic
        // record and the write-back leaves those entities' transforms alone.
        record.motionState = std::make_unique<MovedBodies>(start, record, movedBodies);
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, record.motionState.get(), record.shape.get(), inertia);
    // Serves the static and kinematic bodies; a body with a motion state takes its first pose from
    // that instead.
    info.m_startWorldTransform = start;
    info.m_friction = rigidBody != nullptr ? std::max(0.0f, rigidBody->friction) : physics::kDefaultFriction;
    info.m_restitution = rigidBody != nullptr ? std::max(0.0f, rigidBody->restitution) : physics::kDefaultRestitution;
    info.m_linearDamping =
        physics::bulletDamping(rigidBody != nullptr ? rigidBody->linearDamping : physics::kDefaultDamping);
    info.m_angularDamping =
        physics::bulletDamping(rigidBody != nullptr ? rigidBody->angularDamping : physics::kDefaultDamping);
    info.m_linearSleepingThreshold = physics::kSleepLinearSpeed;
    info.m_angularSleepingThreshold = physics::kSleepAngularSpeed;
    record.body = std::make_unique<btRigidBody>(info);

    btRigidBody& body = *record.body;
    // Gravity is set per body (times its factor); no gyroscopic forces.
    body.setFlags(BT_DISABLE_WORLD_GRAVITY);
    int flags = body.getCollisionFlags();
    if (motion == BodyMotion::Kinematic) {
        // Bullet flags a body of zero mass as static. The kinematic flag has to replace that one,
        // or Bullet would not treat the body as moved from outside.
        flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    if (collider.isTrigger) {
        // A trigger still produces contacts, but the solver gives them no push.
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    body.setCollisionFlags(flags);
    if (motion == BodyMotion::Dynamic) {
        // The flag set above stops addRigidBody from replacing this with the world's gravity. A
        // factor of 0.5 under -9.81 gives -4.905.
        body.setGravity(physics::toBullet(gravity * record.gravityFactor));
    }
    // The tags must be in place before addRigidBody: adding the body can already form broad-phase
    // pairs, and the pair rule reads the class bits from the second user index.
    physics::tagObject(body, entity, physics::objectClass(motion, collider.isTrigger), &contacts);

    // The pair rule decides which pairs collide; the filter groups only keep
    // Bullet's queries finding every body.
    const int group = motion == BodyMotion::Static ? btBroadphaseProxy::StaticFilter : btBroadphaseProxy::DefaultFilter;
    world.addRigidBody(&body, group, btBroadphaseProxy::AllFilter);
    // The size before the push is the index the record is about to take; removeBody uses it to
    // unlink the record without a search.
    record.listSlot = bodyList.size();
    bodyList.push_back(&record);
    if (motion == BodyMotion::Kinematic) {
        record.kinematicSlot = kinematicList.size();
        kinematicList.push_back(&record);
    }
    bodyLimitReported = false;
}

namespace {

// Removes the record in `slot` by moving the last one there.
void unlist(std::vector<PhysicsWorld::Impl::Body*>& list, std::size_t slot,
            std::size_t PhysicsWorld::Impl::Body::*slotMember)
{
    // Removing slot 0 from A, B, C puts C there, sets C's stored slot to 0 and leaves C, B. If the
    // slot is the last one, the record is written onto itself and then popped.
    list[slot] = list.back();
    list[slot]->*slotMember = slot;
    list.pop_back();
}

} // namespace

// The entity must have a record, since the lookup is not checked. Constraints and characters let
// go while the body still exists, the body leaves the Bullet world next, and only then does
// erasing the record destroy it. movedBodies is not searched, so this must not run between the
// solve and writeBackBodies.
void PhysicsWorld::Impl::removeBody(Entity entity)
{
    releaseConstraintsOf(entity);
    const auto found = bodies.find(entity);
    Body& record = found->second;
    forgetObject(*record.body);
    world.removeRigidBody(record.body.get());
    unlist(bodyList, record.listSlot, &Body::listSlot);
    if (record.motion == BodyMotion::Kinematic) {
        unlist(kinematicList, record.kinematicSlot, &Body::kinematicSlot);
    }
    bodies.erase(found);
    bodyLimitReported = false;
}

void PhysicsWorld::Impl::followKinematics()
{
    for (Body* record : kinematicList) {
        const Entity entity = record->entity;
        const glm::mat4 worldPose = scene.worldMatrix(entity);
        if (!isFinite(worldPose)) {
            if (firstWarning(entity, kWarnKinematicPose)) {
                log::warn("Physics", "'{}' has a transform that is not finite; its kinematic body stays where it is",
                          scene.nameOf(entity));
            }
            continue;
        }
        const WorldPose pose = decomposeTransform(worldPose);
        const btTransform target(physics::toBullet(pose.rotation),
                                 physics::toBullet(pose.position + pose.rotation * record->shapeOffset));
        btRigidBody& body = *record->body;
        const btTransform& current = body.getWorldTransform();
        // The comparison is exact: an unchanged world matrix yields the same target again, while
        // the smallest real change counts as a move.
        if (current.getOrigin() == target.getOrigin() && current.getBasis() == target.getBasis()) {
            continue; // unmoved: let it sleep
        }
        // Bullet derives the body's velocity for this step from the pose change.
        body.setWorldTransform(target);
        // The argument forces the wake-up; without it Bullet ignores the call for static and
        // kinematic bodies.
        body.activate(true);
    }
}

void PhysicsWorld::Impl::writeBackBodies()
{
    ComponentStorage<TransformComponent>* transforms = scene.registry().storage<TransformComponent>();
    for (Body* record : movedBodies) {
        TransformComponent* transform = transforms != nullptr ? transforms->tryGet(record->entity) : nullptr;
        // The body of an entity without a transform goes on simulating, but the entity is not
        // listed as written.
        if (transform == nullptr) {
            continue;
        }
        const btTransform& pose = record->body->getWorldTransform();
        const glm::quat rotation = physics::toGlm(pose.getRotation());
        // Takes off the offset added in createBody, turned by the body's present rotation. A body
        // at (5, 1, 0), unrotated and with offset (0, 1, 0), puts its entity at (5, 0, 0).
        const glm::vec3 position = physics::toGlm(pose.getOrigin()) - rotation * record->shapeOffset;
        setWorldPose(*transform, parentWorldMatrix(scene, record->entity), position, rotation);
        writtenEntities.push_back(record->entity);
    }
    // Entries left here would be written again after the next step, and could by then point to
    // records that removeBody has erased.
    movedBodies.clear();
}

} // namespace orvane
