// Slots over the physics world: velocities, forces, rays, characters, vehicles and
// ragdolls.

#include <orvane/runtime/PhysicsWorld.h>
#include <orvane/scene/PhysicsComponents.h>

#include "api/CallbackSupport.h"
#include "api/Callbacks.h"

namespace orvane::script::callbacks {

namespace {

// The physics world and the live entity for a call, or null when either is missing.
PhysicsWorld* physicsFor(void* user, u64 e, Entity& entity)
{
    // entity is set only once a physics world is found, so callers must test the returned pointer
    // before they use it. One null result covers a missing context, a missing world and a dead
    // entity.
    Context* context = contextOf(user);
    if (context == nullptr || context->physics == nullptr) {
        return nullptr;
    }
    entity = entityOf(*context, e);
    return isNull(entity) ? nullptr : context->physics;
}

// Needs room for three floats; the caller checks out for null.
void write(const glm::vec3& value, float* out)
{
    out[0] = value.x;
    out[1] = value.y;
    out[2] = value.z;
}

} // namespace

int getVelocity(void* user, u64 e, float* out) noexcept
{
    Entity entity;
    PhysicsWorld* physics = physicsFor(user, e, entity);
    if (physics == nullptr || out == nullptr) {
        return 0;
    }
    // A result of 1 means that the world and the entity exist, not that the entity has a body.
    write(physics->linearVelocity(entity), out);
    return 1;
}

int setVelocity(void* user, u64 e, const float* v) noexcept
{
    Entity entity;
    PhysicsWorld* physics = physicsFor(user, e, entity);
    // The order of the tests matters: vec3Of reads v without checking it, so v must be tested
    // before the call. The final answer is the physics world's own.
    return physics != nullptr && v != nullptr && physics->setLinearVelocity(entity, vec3Of(v)) ? 1 : 0;
}

int addForce(void* user, u64 e, const float* v, int impulse) noexcept
{
    Entity entity;
    PhysicsWorld* physics = physicsFor(user, e, entity);
    // Any non-zero impulse selects the impulse form, so 2 acts like 1.
    return physics != nullptr && v != nullptr && physics->addForce(entity, vec3Of(v), impulse != 0) ? 1 : 0;
}

int raycast(void* user, const float* origin, const float* direction, float maxDistance, RayHit* out) noexcept
{
    const Context* context = contextOf(user);
    if (context == nullptr || context->physics == nullptr || origin == nullptr || direction == nullptr ||
        out == nullptr) {
        return 0;
    }
    const auto hit = context->physics->raycast(vec3Of(origin), vec3Of(direction), maxDistance);
    // A miss returns before out is touched, so the caller must check the result before reading the
    // hit.
    if (!hit) {
        return 0;
    }
    // Converted field by field, because the script API has its own vector type, and the entity
    // becomes a script handle that later calls can take.
    out->entity = toScript(hit->entity);
    out->point = Vec3{hit->point.x, hit->point.y, hit->point.z};
    out->normal = Vec3{hit->normal.x, hit->normal.y, hit->normal.z};
    out->distance = hit->distance;
    return 1;
}

int character(void* user, u64 e, int op, const float* v) noexcept
{
    Entity entity;
    PhysicsWorld* physics = physicsFor(user, e, entity);
    if (physics == nullptr) {
        return 0;
    }
    switch (op) {
    case 0:
        return v != nullptr && physics->moveCharacter(entity, vec3Of(v)) ? 1 : 0;
    case 1:
        // A jump reads only v[0], while a move reads three floats.
        return v != nullptr && physics->jumpCharacter(entity, v[0]) ? 1 : 0;
    default:
        // Each op other than 0 and 1 is a grounded query and needs no v.
        return physics->characterGrounded(entity) ? 1 : 0;
    }
}

int vehicle(void* user, u64 e, int op, const float* in, float* speedOut) noexcept
{
    Entity entity;
    PhysicsWorld* physics = physicsFor(user, e, entity);
    if (physics == nullptr) {
        return 0;
    }
    if (op == 0) {
        // Driving reads four floats from in. The other ops skip this and report the speed instead.
        return in != nullptr && physics->driveVehicle(entity, in[0], in[1], in[2], in[3]) ? 1 : 0;
    }
    if (speedOut != nullptr) {
        *speedOut = physics->vehicleSpeed(entity);
    }
    // The query succeeds for a live entity even when speedOut is null.
    return 1;
}

// Works on the component's flag, not through physicsFor, so it needs no physics world. Ops 0 and 1
// switch the flag off and on, and others only read it. The result is the state after the call, so
// 0 follows a successful switch-off as well as a missing component.
int ragdoll(void* user, u64 e, int op) noexcept
{
    Context* context = contextOf(user);
    if (context == nullptr) {
        return 0;
    }
    auto* component = context->scene->registry().tryGet<RagdollComponent>(entityOf(*context, e));
    if (component == nullptr) {
        return 0;
    }
    if (op == 0 || op == 1) {
        component->active = op == 1;
    }
    return component->active ? 1 : 0;
}

} // namespace orvane::script::callbacks
