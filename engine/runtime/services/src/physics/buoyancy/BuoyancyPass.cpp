#include "physics/buoyancy/BuoyancyPass.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include <orvane/core/MathUtils.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/WorldComponents.h>

#include "physics/BulletMath.h"
#include "physics/PhysicsWorldImpl.h"
#include "physics/buoyancy/SubmergedVolume.h"

namespace orvane {
namespace {

constexpr float kLinearDrag = 0.5f;
constexpr float kAngularDrag = 0.05f;

// One body in water whose surface passes through `surface` with the unit normal `up`.
// The water's density is chosen so that buoyancy 1 floats the body exactly when it is
// fully under: buoyancy x the body's mass / its volume. The lift pushes along the
// surface's normal with the strength of gravity (times the body's gravity factor), at
// the centre of the part under water; drag acts against that centre's velocity.
void lift(btRigidBody& body, float gravityFactor, float gravity, const glm::vec3& surface, const glm::vec3& up,
          float buoyancy, float dt)
{
    const float inverseMass = body.getInvMass();
    if (!(inverseMass > 0.0f)) {
        return;
    }
    const btTransform& pose = body.getCenterOfMassTransform();
    const glm::vec3 localSurface = physics::toGlm(pose.invXform(physics::toBullet(surface)));
    const glm::vec3 localUp = physics::toGlm(pose.getBasis().transpose() * physics::toBullet(up));
    const physics::SubmergedVolume volume = physics::submergedVolume(*body.getCollisionShape(), localSurface, localUp);
    if (!(volume.submerged > 0.0f) || !(volume.total > 0.0f)) {
        return;
    }
    const float share = volume.submerged / volume.total;
    const float fluidDensity = buoyancy / (volume.total * inverseMass);
    const btVector3 arm = pose.getBasis() * physics::toBullet(volume.centre);
    const btVector3 push = physics::toBullet(up) * (fluidDensity * volume.submerged * gravity * gravityFactor);

    // Drag over the wetted share of the body's mean cross-section.
    btVector3 aabbMin;
    btVector3 aabbMax;
    body.getCollisionShape()->getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
    const btVector3 size = aabbMax - aabbMin;
    const float width = (size.x() + size.y() + size.z()) / 3.0f;
    const btVector3 flow = -(body.getLinearVelocity() + body.getAngularVelocity().cross(arm));
    const btVector3 drag = flow * (0.5f * fluidDensity * kLinearDrag * share * width * width * flow.length());
    const btVector3 dragTorque = body.getAngularVelocity() * (-kAngularDrag * share * width * width / inverseMass);

    body.setLinearVelocity(body.getLinearVelocity() + (push + drag) * (inverseMass * dt));
    body.setAngularVelocity(body.getAngularVelocity() +
                            body.getInvInertiaTensorWorld() * (arm.cross(push + drag) + dragTorque) * dt);
    body.activate();
}

} // namespace

void physics::BuoyancyPass::beforeSolve(float dt)
{
    Registry& registry = core_.scene.registry();
    if (registry.storage<WaterComponent>() == nullptr) {
        return;
    }
    const float gravityStrength = glm::length(core_.gravity);
    for (const Entity entity : registry.view<WaterComponent>()) {
        const WaterComponent& water = registry.get<WaterComponent>(entity);
        const glm::mat4 pose = core_.scene.worldMatrix(entity);
        const glm::vec3 normal(pose[1]);
        if (!(water.buoyancy > 0.0f) || !std::isfinite(water.buoyancy) || !isFinite(pose) ||
            !(glm::length(normal) > 0.0f)) {
            continue;
        }
        const glm::mat4 toWater = glm::inverse(pose);
        const glm::vec3 up = glm::normalize(normal);
        for (const PhysicsWorld::Impl::Body* record : core_.bodyList) {
            if (record->motion != BodyMotion::Dynamic) {
                continue;
            }
            const glm::vec3 centre = physics::toGlm(record->body->getCenterOfMassPosition());
            const glm::vec3 local(toWater * glm::vec4(centre, 1.0f));
            // Inside the rectangle, edges included; a NaN size lets nothing in.
            if (!(std::abs(local.x) <= water.width / 2.0f && std::abs(local.z) <= water.length / 2.0f)) {
                continue;
            }
            const glm::vec3 surface(pose * glm::vec4(local.x, 0.0f, local.z, 1.0f));
            lift(*record->body, record->gravityFactor, gravityStrength, surface, up, water.buoyancy, dt);
        }
    }
}

} // namespace orvane
