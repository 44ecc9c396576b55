// Ray casts, forces and velocities: what behaviours ask of and do to bodies.

#include <cmath>

#include <glm/geometric.hpp>

#include <orvane/core/MathUtils.h>
#include <orvane/runtime/PhysicsWorld.h>

#include "physics/BulletMath.h"
#include "physics/ObjectTags.h"
#include "physics/PhysicsWorldImpl.h"

namespace orvane {
namespace {

// Shorter ray directions are refused, because dividing by a length near zero gives no dependable
// direction.
constexpr float kMinDirectionLength = 1e-6f;

// Null stands for both a missing record and a body that is not dynamic; addForce and
// setLinearVelocity turn it into false.
btRigidBody* dynamicBody(PhysicsWorld::Impl& impl, Entity entity)
{
    const auto found = impl.bodies.find(entity);
    if (found == impl.bodies.end() || found->second.motion != BodyMotion::Dynamic) {
        return nullptr;
    }
    return found->second.body.get();
}

} // namespace

std::optional<PhysicsWorld::RayHit> PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                          float maxDistance) const
{
    if (!isFinite(origin) || !isFinite(direction) || !isFinite(maxDistance) || !(maxDistance > 0.0f)) {
        return std::nullopt;
    }
    const float length = glm::length(direction);
    // Finite components can still overflow when squared: 1e30 gives 1e60, beyond the range of
    // float, and an infinite length. The negated comparison also refuses NaN.
    if (!(length >= kMinDirectionLength) || !std::isfinite(length)) {
        return std::nullopt;
    }
    const glm::vec3 unit = direction / length;
    const btVector3 from = physics::toBullet(origin);
    const btVector3 to = physics::toBullet(origin + unit * maxDistance);
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    impl_->world.rayTest(from, to, callback);
    if (!callback.hasHit()) {
        return std::nullopt;
    }
    RayHit hit;
    hit.entity = physics::entityOf(*callback.m_collisionObject);
    // The fraction runs from 0 to 1 along a segment exactly maxDistance long, so 0.25 of a 20 unit
    // ray is a hit at 5.
    hit.distance = callback.m_closestHitFraction * maxDistance;
    hit.point = origin + unit * hit.distance;
    const glm::vec3 normal = physics::toGlm(callback.m_hitNormalWorld);
    const float normalLength = glm::length(normal);
    // A normal of zero length is returned as zero instead of being divided into NaN.
    hit.normal = normalLength > 0.0f ? normal / normalLength : glm::vec3(0.0f);
    return hit;
}

bool PhysicsWorld::addForce(Entity entity, const glm::vec3& vector, bool impulse)
{
    btRigidBody* body = dynamicBody(*impl_, entity);
    if (body == nullptr || !isFinite(vector)) {
        return false;
    }
    // An impulse changes the velocity at once; a force is gathered and acts over the next step.
    if (impulse) {
        body->applyCentralImpulse(physics::toBullet(vector));
    } else {
        body->applyCentralForce(physics::toBullet(vector));
    }
    // A sleeping body would not move in response, so it is woken.
    body->activate(true);
    return true;
}

glm::vec3 PhysicsWorld::linearVelocity(Entity entity) const
{
    // Unlike the setter, this also answers for static and kinematic bodies.
    const auto found = impl_->bodies.find(entity);
    return found == impl_->bodies.end() ? glm::vec3(0.0f) : physics::toGlm(found->second.body->getLinearVelocity());
}

bool PhysicsWorld::setLinearVelocity(Entity entity, const glm::vec3& velocity)
{
    btRigidBody* body = dynamicBody(*impl_, entity);
    if (body == nullptr || !isFinite(velocity)) {
        return false;
    }
    body->setLinearVelocity(physics::toBullet(velocity));
    // Works on the velocity the body now holds, so it has to follow the set.
    physics::clampVelocities(*body);
    body->activate(true);
    return true;
}

} // namespace orvane
