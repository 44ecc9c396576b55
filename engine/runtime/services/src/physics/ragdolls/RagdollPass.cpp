/*
 * Keeps a set of Bullet bodies and cone-twist constraints for each active ragdoll component and
 * poses the bones from them. Sync first removes stale ragdolls, then builds the missing ones from
 * the layout that ragdollParts returns; write back goes the other way, from body transforms to
 * bone transforms. The per-bone counts and the body total change only when a ragdoll is built or
 * removed, so both must stay in step with the records' parts.
 */
#include "physics/ragdolls/RagdollPass.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <orvane/core/Log.h>
#include <orvane/core/MathUtils.h>
#include <orvane/runtime/RagdollLayout.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneMirror.h>
#include <orvane/scene/WorldPose.h>

#include "physics/BodyDefaults.h"
#include "physics/BulletMath.h"
#include "physics/ObjectTags.h"
#include "physics/PhysicsWorldImpl.h"
#include "physics/joints/JointFrames.h"

namespace orvane {
namespace {

constexpr float kLinearDamping = 0.1f;
constexpr float kAngularDamping = 0.6f;
constexpr float kSwingDegrees = 40.0f; // half cone angle, both ways
constexpr float kTwistDegrees = 30.0f; // either way
// Beyond this cosine the cross product with +Y is too close to zero to normalize, so turnUpOnto
// answers those two cases directly.
constexpr float kParallel = 0.9999999f;

bool finite(const RagdollPart& part)
{
    return isFinite(part.position) && isFinite(part.scale) && isFinite(part.direction) && isFinite(part.length) &&
           isFinite(part.rotation);
}

// The shortest turn from +Y onto the unit direction.
glm::quat turnUpOnto(const glm::vec3& direction)
{
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const float cosine = glm::dot(up, direction);
    if (cosine >= kParallel) {
        return {1.0f, 0.0f, 0.0f, 0.0f};
    }
    if (cosine <= -kParallel) {
        return {0.0f, 1.0f, 0.0f, 0.0f}; // half a turn about x
    }
    return glm::angleAxis(std::acos(cosine), glm::normalize(glm::cross(up, direction)));
}

// Bullet's capsule stands along +Y and its height counts only the cylinder between the caps, hence
// twice the half height.
std::unique_ptr<btCollisionShape> partShape(const RagdollPart& part)
{
    if (part.halfHeight > 0.0f) {
        return std::make_unique<btCapsuleShape>(part.radius, 2.0f * part.halfHeight);
    }
    return std::make_unique<btSphereShape>(part.radius);
}

} // namespace

// Stale records go first, so a ragdoll that lost a bone entity is rebuilt from the remaining bones
// in the same call. A record without parts never matches the bone check and stays while the
// component is active, which keeps create from logging the same message every pass.
void physics::RagdollPass::sync()
{
    const Registry& registry = core_.scene.registry();
    const SceneMirror<RagdollComponent> mirror(core_.scene.registry());
    mirror.dropStale(
        ragdolls_,
        [&](Entity, const RagdollComponent& ragdoll, const RagdollInstance& record) {
            return !ragdoll.active || std::ranges::any_of(record.parts, [&](const RagdollBody& part) {
                return !registry.valid(part.entity);
            });
        },
        [this](Entity, RagdollInstance& record) { remove(record); });
    mirror.addMissing(ragdolls_, [this](Entity entity, const RagdollComponent& ragdoll) {
        if (ragdoll.active) {
            create(entity, ragdoll);
        }
    });
}

void physics::RagdollPass::create(Entity entity, const RagdollComponent& ragdoll)
{
    const std::vector<RagdollPart> parts = ragdollParts(core_.scene, entity, ragdoll.mass);
    if (parts.empty()) {
        log::warn("Physics", "ragdoll '{}' has no bones (needs an imported, skinned model)",
                  core_.scene.nameOf(entity));
        ragdolls_.emplace(entity, RagdollInstance{});
        return;
    }
    bool allFinite = std::isfinite(ragdoll.mass);
    for (const RagdollPart& part : parts) {
        allFinite = allFinite && finite(part);
    }
    if (!allFinite) {
        // No record is left here, so create runs again on each sync and the ragdoll appears once
        // its values are finite. The warning therefore needs its own once-only check.
        if (core_.firstWarning(entity, PhysicsWorld::Impl::kWarnRagdollValues)) {
            log::warn("Physics",
                      "skipping the ragdoll of '{}': its mass or a bone's transform holds a value that is "
                      "not finite",
                      core_.scene.nameOf(entity));
        }
        return;
    }
    // All parts are counted before the first body is made, so a ragdoll is built whole or not at
    // all.
    if (core_.totalBodyCount() + parts.size() > PhysicsWorld::kMaxBodies) {
        log::error("Physics", "could not create the ragdoll of '{}' (body limit reached?)", core_.scene.nameOf(entity));
        ragdolls_.emplace(entity, RagdollInstance{});
        return;
    }

    RagdollInstance& record = ragdolls_[entity];
    record.parts.reserve(parts.size());
    for (const RagdollPart& part : parts) {
        RagdollBody& body = record.parts.emplace_back();
        body.entity = part.entity;
        // A rigid body carries no scale, so write back takes it from here.
        body.scale = part.scale;
        // The shape lies along the bone, from the bone's origin.
        const glm::vec3 along = glm::inverse(part.rotation) * part.direction;
        // The direction is turned into the bone's own space, and the shape's centre lies half the
        // length along it. A bone of length 0.4 along its local +Y gets no turn and an offset of
        // (0, 0.2, 0).
        body.shapeInBone =
            btTransform(physics::toBullet(turnUpOnto(along)), physics::toBullet(along * part.length / 2.0f));
        body.shape = partShape(part);

        btVector3 inertia(0, 0, 0);
        body.shape->calculateLocalInertia(part.mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(part.mass, nullptr, body.shape.get(), inertia);
        // Body pose = bone pose * shapeInBone; writeBack inverts exactly this product.
        info.m_startWorldTransform =
            btTransform(physics::toBullet(part.rotation), physics::toBullet(part.position)) * body.shapeInBone;
        info.m_friction = physics::kDefaultFriction;
        info.m_restitution = physics::kDefaultRestitution;
        info.m_linearDamping = physics::bulletDamping(kLinearDamping);
        info.m_angularDamping = physics::bulletDamping(kAngularDamping);
        info.m_linearSleepingThreshold = physics::kSleepLinearSpeed;
        info.m_angularSleepingThreshold = physics::kSleepAngularSpeed;
        body.body = std::make_unique<btRigidBody>(info);
        // Contacts and ray hits name the bone.
        physics::tagObject(*body.body, part.entity, physics::kClassDynamic, &core_.contacts);
        core_.world.addRigidBody(body.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        // A count rather than a flag, because a ragdoll nested below another one's root shares its
        // bones with it.
        ++ragdollBones_[part.entity];
    }

    for (std::size_t i = 0; i < parts.size(); ++i) {
        const RagdollPart& part = parts[i];
        // A topmost part has no parent body to hang from.
        if (part.parent < 0) {
            continue;
        }
        // Twist about the bone, swing within a cone around it, at the child bone's origin.
        const glm::vec3 plane = physics::perpendicularAxis(part.direction);
        const btTransform frame =
            physics::frameAt(part.position, part.direction, plane, glm::cross(part.direction, plane));
        btRigidBody& parent = *record.parts[static_cast<std::size_t>(part.parent)].body;
        btRigidBody& child = *record.parts[i].body;
        // The one world frame is expressed in both bodies, so the two halves of the joint coincide
        // at creation and its limits are measured from the current pose.
        auto cone = std::make_unique<btConeTwistConstraint>(parent, child, physics::inBody(parent, frame),
                                                            physics::inBody(child, frame));
        cone->setLimit(glm::radians(kSwingDegrees), glm::radians(kSwingDegrees), glm::radians(kTwistDegrees));
        // Joined parts never collide with each other.
        core_.world.addConstraint(cone.get(), true);
        record.constraints.push_back(std::move(cone));
    }
    ragdollBodies_ += record.parts.size();
}

// Constraints leave the world before the bodies they point to. The emptied record stays in the map
// for the caller to erase, and one without parts passes through unchanged.
void physics::RagdollPass::remove(RagdollInstance& record)
{
    for (const auto& constraint : record.constraints) {
        core_.world.removeConstraint(constraint.get());
    }
    record.constraints.clear();
    for (RagdollBody& part : record.parts) {
        core_.forgetObject(*part.body);
        core_.world.removeRigidBody(part.body.get());
        // The entry goes when its last holder does, since isRagdolled only asks whether the key
        // exists.
        if (const auto bone = ragdollBones_.find(part.entity); bone != ragdollBones_.end() && --bone->second == 0) {
            ragdollBones_.erase(bone);
        }
    }
    // This reads the size, so it has to come before the parts are cleared.
    ragdollBodies_ -= record.parts.size();
    record.parts.clear();
}

void physics::RagdollPass::clear()
{
    for (auto& [entity, record] : ragdolls_) {
        remove(record);
    }
    ragdolls_.clear();
}

bool physics::RagdollPass::isRagdolled(Entity entity) const
{
    if (ragdollBones_.contains(entity)) {
        return true;
    }
    // The component's own entity need not be a bone, so it is looked up separately; a record
    // without parts does not count as built.
    const auto ragdoll = ragdolls_.find(entity);
    return ragdoll != ragdolls_.end() && !ragdoll->second.parts.empty();
}

// Sets each bone's transform from its body. Parts are visited parents first, so a child is made
// local to the pose its parent has just received.
void physics::RagdollPass::writeBack()
{
    ComponentStorage<TransformComponent>* transforms = core_.scene.registry().storage<TransformComponent>();
    if (transforms == nullptr) {
        return;
    }
    // The world matrices of the parts written so far, for their children.
    std::unordered_map<Entity, glm::mat4> written;
    for (auto& [entity, record] : ragdolls_) {
        written.clear();
        for (const RagdollBody& part : record.parts) {
            // Undoes the shape's offset: bone = body * inverse(shapeInBone).
            const btTransform bone = part.body->getCenterOfMassTransform() * part.shapeInBone.inverse();
            const glm::vec3 position = physics::toGlm(bone.getOrigin());
            const glm::quat rotation = physics::toGlm(bone.getRotation());
            std::optional<glm::mat4> parentWorld;
            if (const Entity parent = core_.scene.parentOf(part.entity); parent != nullEntity) {
                const auto found = written.find(parent);
                // A parent that is not a part of this ragdoll, such as the model's root, has its
                // matrix read from the scene.
                parentWorld = found != written.end() ? found->second : core_.scene.worldMatrix(parent);
            }
            if (TransformComponent* transform = transforms->tryGet(part.entity)) {
                setWorldPose(*transform, parentWorld, position, rotation);
                core_.writtenEntities.push_back(part.entity);
            }
            // Stored even when the bone has no transform component, since its children still look
            // it up.
            written[part.entity] = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) *
                                   glm::scale(glm::mat4(1.0f), part.scale);
        }
    }
}

} // namespace orvane
