#include <orvane/runtime/PhysicsWorld.h>

#include <cmath>

#include <orvane/core/Log.h>
#include <orvane/core/MathUtils.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/WorldComponents.h>

#include "physics/BulletMath.h"
#include "physics/PhysicsWorldImpl.h"

namespace orvane {
namespace {

// Bullet as Debian builds it runs the whole step on the calling thread.
constexpr int kWorkerThreads = 1;
// Below this closing speed contacts do not bounce.
constexpr float kMinSpeedForRestitution = 1.0f;

template <typename T>
bool hasAny(const Scene& scene)
{
    const auto* storage = scene.registry().storage<T>();
    return storage != nullptr && storage->size() > 0;
}

} // namespace

PhysicsWorld::Impl::Impl(Scene& scene) : scene(scene)
{
    world.getPairCache()->setOverlapFilterCallback(&pairRule);
    world.setGravity(physics::toBullet(gravity));
    world.getSolverInfo().m_restitutionVelocityThreshold = kMinSpeedForRestitution;
}

PhysicsWorld::Impl::~Impl()
{
    // Constraints leave before the bodies they hold.
    characters.clear();
    joints.clear();
    vehicles.clear();
    ragdolls.clear();
    terrains.clear();
    for (auto& [entity, record] : bodies) {
        world.removeRigidBody(record.body.get());
    }
    bodies.clear();
}

std::size_t PhysicsWorld::Impl::totalBodyCount() const
{
    return bodies.size() + ragdolls.bodyCount() + terrains.count();
}

void PhysicsWorld::Impl::forgetObject(const btCollisionObject& object)
{
    characters.forgetObject(object);
}

void PhysicsWorld::Impl::releaseConstraintsOf(Entity entity)
{
    joints.releaseConstraintsOf(entity);
    vehicles.releaseConstraintsOf(entity);
}

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>(scene))
{
    scene.updateWorldTransforms();
    // A step of no time builds every record and moves nothing.
    step(0.0f);
    log::info("Physics", "world created with {} bodies, {} characters ({} worker threads)", impl_->bodies.size(),
              impl_->characters.count(), kWorkerThreads);
}

PhysicsWorld::~PhysicsWorld() = default;

bool PhysicsWorld::sceneHasColliders(const Scene& scene)
{
    return hasAny<ColliderComponent>(scene) || hasAny<CharacterControllerComponent>(scene) ||
           hasAny<TerrainComponent>(scene);
}

void PhysicsWorld::step(float dt)
{
    Impl& impl = *impl_;
    // Pairs of the previous step that nobody took would otherwise pile up.
    impl.contacts.clear();
    impl.writtenEntities.clear();
    const bool valid = dt > 0.0f && std::isfinite(dt);
    if (valid) {
        impl.stepDt = dt;
    }

    // Sync: the records follow the scene. Bodies and terrain colliders first, then
    // what hangs on them.
    impl.syncBodies();
    impl.forgetWarnings();
    impl.terrains.sync();
    impl.joints.sync();
    impl.vehicles.sync();
    impl.ragdolls.sync();
    if (!valid) {
        impl.characters.sync();
        return;
    }

    // Before solve: kinematic bodies follow their entities; pushes of water and
    // wheels go in before the solver takes the velocities.
    impl.followKinematics();
    impl.buoyancy.beforeSolve(dt);
    impl.vehicles.beforeSolve(dt);

    impl.world.stepSimulation(dt, 0);

    // After solve: characters move through the world the solver has just settled.
    impl.characters.sync();
    impl.characters.afterSolve(dt);

    // Write back: bodies move their entities; wheels and bones hang from the bodies
    // just written.
    impl.writeBackBodies();
    impl.vehicles.writeBack();
    impl.ragdolls.writeBack();
}

const std::vector<Entity>& PhysicsWorld::movedEntities() const
{
    return impl_->writtenEntities;
}

std::vector<std::pair<Entity, Entity>> PhysicsWorld::takeContacts()
{
    return impl_->contacts.take();
}

void PhysicsWorld::setProjectRoot(std::filesystem::path root)
{
    impl_->projectRoot = std::move(root);
    impl_->terrains.sync();
}

const std::filesystem::path& PhysicsWorld::projectRoot() const
{
    return impl_->projectRoot;
}

void PhysicsWorld::setGravity(const glm::vec3& gravity)
{
    if (!isFinite(gravity)) {
        log::warn("Physics", "ignoring a gravity that is not finite");
        return;
    }
    Impl& impl = *impl_;
    impl.gravity = gravity;
    impl.world.setGravity(physics::toBullet(gravity));
    for (auto& [entity, record] : impl.bodies) {
        if (record.motion == BodyMotion::Dynamic) {
            record.body->setGravity(physics::toBullet(gravity * record.gravityFactor));
        }
    }
}

glm::vec3 PhysicsWorld::gravity() const
{
    return impl_->gravity;
}

std::size_t PhysicsWorld::bodyCount() const
{
    return impl_->bodies.size();
}

std::size_t PhysicsWorld::characterCount() const
{
    return impl_->characters.count();
}

std::size_t PhysicsWorld::jointCount() const
{
    return impl_->joints.builtCount();
}

std::size_t PhysicsWorld::ragdollBodyCount() const
{
    return impl_->ragdolls.bodyCount();
}

std::size_t PhysicsWorld::vehicleCount() const
{
    return impl_->vehicles.builtCount();
}

std::size_t PhysicsWorld::terrainCount() const
{
    return impl_->terrains.count();
}

bool PhysicsWorld::moveCharacter(Entity entity, const glm::vec3& velocity)
{
    return impl_->characters.move(entity, velocity);
}

bool PhysicsWorld::jumpCharacter(Entity entity, float speed)
{
    return impl_->characters.jump(entity, speed);
}

bool PhysicsWorld::characterGrounded(Entity entity) const
{
    return impl_->characters.grounded(entity);
}

bool PhysicsWorld::driveVehicle(Entity entity, float forward, float right, float brake, float handBrake)
{
    return impl_->vehicles.drive(entity, forward, right, brake, handBrake);
}

float PhysicsWorld::vehicleSpeed(Entity entity) const
{
    return impl_->vehicles.speed(entity);
}

bool PhysicsWorld::isRagdolled(Entity entity) const
{
    return impl_->ragdolls.isRagdolled(entity);
}

} // namespace orvane
