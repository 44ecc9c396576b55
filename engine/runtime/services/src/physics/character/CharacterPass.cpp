/*
 * Moves one virtual character per controller component through the world the solver has just
 * finished with. Records are built from the component's settings and the entity's position; move
 * and jump only store wishes in them. Each step, afterSolve turns those wishes, gravity and the
 * ground's velocity into one velocity, lets the mover walk with it and writes the new position to
 * the entity's transform. The ground state it starts from is the one the previous update left, and
 * jump and grounded read the same state between steps.
 */
#include "physics/character/CharacterPass.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <orvane/core/Log.h>
#include <orvane/core/MathUtils.h>
#include <orvane/runtime/ColliderGeometry.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneMirror.h>
#include <orvane/scene/WorldPose.h>

#include "physics/ObjectTags.h"
#include "physics/PhysicsWorldImpl.h"

namespace orvane {
namespace {

// Moves of the entity beyond this since the last step place the character anew.
constexpr float kTeleportDistance = 0.0001f;

bool finite(const CharacterControllerComponent& c)
{
    return isFinite(c.height) && isFinite(c.radius) && isFinite(c.maxSlope) && isFinite(c.stepHeight) &&
           isFinite(c.gravityFactor);
}

// Reports what characters start touching into the world's collector.
class CharacterContacts final : public physics::CharacterContactListener {
public:
    // Keeps a reference to the collector, so it must not outlive it; afterSolve makes one on the
    // stack for each character's update.
    CharacterContacts(physics::ContactCollector& collector, Entity character)
        : collector_(collector),
          character_(character)
    {
    }
    void contactAdded(const btCollisionObject& other) override
    {
        collector_.record(character_, physics::entityOf(other));
    }

private:
    physics::ContactCollector& collector_;
    Entity character_;
};

} // namespace

void physics::CharacterPass::sync()
{
    const SceneMirror<CharacterControllerComponent> mirror(core_.scene.registry());
    mirror.dropStale(characters_);
    mirror.addMissing(characters_, [this](Entity entity, const CharacterControllerComponent&) { create(entity); });
}

void physics::CharacterPass::create(Entity entity)
{
    const auto& controller = core_.scene.registry().get<CharacterControllerComponent>(entity);
    // Column 3 of the matrix is the translation, so the entity's rotation and scale do not reach
    // the capsule.
    const glm::vec3 position(core_.scene.worldMatrix(entity)[3]);
    if (!finite(controller) || !isFinite(position)) {
        if (core_.firstWarning(entity, PhysicsWorld::Impl::kWarnCharacterValues)) {
            log::warn("Physics",
                      "skipping the character controller of '{}': its position or settings hold a value "
                      "that is not finite",
                      core_.scene.nameOf(entity));
        }
        // No record is stored, so move, jump and grounded all answer false for this entity.
        return;
    }
    // The capsule's bottom touches the entity's origin.
    const CharacterCapsule capsule = characterCapsule(controller);
    physics::CharacterShape shape;
    shape.radius = capsule.radius;
    shape.height = capsule.height;
    shape.maxSlopeRadians = glm::radians(capsule.maxSlopeDegrees);

    Character record;
    record.mover = std::make_unique<physics::CharacterMover>(core_.world, shape, position);
    record.gravityFactor = controller.gravityFactor;
    record.stepHeight = controller.stepHeight;
    record.lastPosition = position;
    characters_.emplace(entity, std::move(record));
}

void physics::CharacterPass::afterSolve(float dt)
{
    ComponentStorage<TransformComponent>* transforms = core_.scene.registry().storage<TransformComponent>();
    for (auto& [entity, record] : characters_) {
        physics::CharacterMover& mover = *record.mover;
        const glm::vec3 entityPosition(core_.scene.worldMatrix(entity)[3]);
        if (!isFinite(entityPosition)) {
            if (core_.firstWarning(entity, PhysicsWorld::Impl::kWarnCharacterValues)) {
                log::warn("Physics", "'{}' has a position that is not finite; its character stays where it is",
                          core_.scene.nameOf(entity));
            }
            continue;
        }
        // Something else moved the entity: the character goes there and starts afresh.
        if (glm::length(entityPosition - record.lastPosition) > kTeleportDistance) {
            mover.setPosition(entityPosition);
            record.verticalSpeed = 0.0f;
        }

        const physics::GroundState ground = mover.groundState();
        float vertical = record.verticalSpeed;
        // Landing drops the gathered fall speed, say -6 to 0. An upward speed is kept, so a rise
        // is not cut short while the state still says OnGround.
        if (ground == physics::GroundState::OnGround && vertical <= 0.0f) {
            vertical = 0.0f;
        }
        // A jump replaces the vertical speed, is used up at once and gets no gravity in its first
        // step. With speed 5, gravity -9.81, factor 1 and a step of 1/60 s, this step uses 5 and
        // the next, once off the ground, about 4.84.
        if (record.jumpSpeed > 0.0f) {
            vertical = record.jumpSpeed;
            record.jumpSpeed = 0.0f;
        } else if (ground != physics::GroundState::OnGround) {
            vertical += core_.gravity.y * record.gravityFactor * dt;
        }
        // The solver may have changed the ground body's velocity since the last update, so it is
        // read again before use.
        mover.updateGroundVelocity();
        const glm::vec3 carried = ground == physics::GroundState::OnGround ? mover.groundVelocity() : glm::vec3(0.0f);
        mover.setLinearVelocity(
            {carried.x + record.wantedVelocity.x, carried.y + vertical, carried.z + record.wantedVelocity.z});
        // Stored without the carried part; otherwise a lift rising at 2 would add its speed again
        // each step.
        record.verticalSpeed = vertical;

        physics::MoveOptions options;
        // A negative step height counts as 0, so the step up never points down.
        options.walkStairsStepUp = {0.0f, std::max(0.0f, record.stepHeight), 0.0f};
        CharacterContacts listener(core_.contacts, entity);
        mover.extendedUpdate(dt, core_.gravity * record.gravityFactor, options, &listener);

        // Head bump: a ceiling that took most of the upward speed ends the rise.
        const float rising = mover.linearVelocity().y - carried.y;
        // For example, a jump of 5 that comes back as 1 goes on at 1, since 1 is under 2.5, while
        // one that comes back as 3 keeps 5. The carried speed was taken off first, so a moving
        // floor does not distort the test.
        if (record.verticalSpeed > 0.0f && rising < record.verticalSpeed / 2.0f) {
            record.verticalSpeed = std::max(0.0f, rising);
        }

        // Must match the position written below, or the next step would take the character's own
        // movement for a teleport and reset its vertical speed.
        record.lastPosition = mover.position();
        TransformComponent* transform = transforms != nullptr ? transforms->tryGet(entity) : nullptr;
        if (transform == nullptr) {
            continue;
        }
        setWorldPose(*transform, parentWorldMatrix(core_.scene, entity), mover.position());
        core_.writtenEntities.push_back(entity);
    }
}

void physics::CharacterPass::forgetObject(const btCollisionObject& object)
{
    for (auto& [entity, character] : characters_) {
        // Each mover is told, since several characters may remember the same object.
        character.mover->forgetObject(object);
    }
}

void physics::CharacterPass::clear()
{
    characters_.clear();
}

bool physics::CharacterPass::move(Entity entity, const glm::vec3& velocity)
{
    const auto found = characters_.find(entity);
    if (found == characters_.end() || !isFinite(velocity)) {
        return false;
    }
    // Stays in force until the next accepted call. The y part is dropped because height is
    // governed by verticalSpeed alone.
    found->second.wantedVelocity = {velocity.x, 0.0f, velocity.z};
    return true;
}

bool physics::CharacterPass::jump(Entity entity, float speed)
{
    const auto found = characters_.find(entity);
    if (found == characters_.end() || !std::isfinite(speed) ||
        found->second.mover->groundState() != physics::GroundState::OnGround) {
        return false;
    }
    // Waits for the next afterSolve; a second call before then overwrites it.
    found->second.jumpSpeed = speed;
    return true;
}

bool physics::CharacterPass::grounded(Entity entity) const
{
    const auto found = characters_.find(entity);
    return found != characters_.end() && found->second.mover->groundState() == physics::GroundState::OnGround;
}

} // namespace orvane
