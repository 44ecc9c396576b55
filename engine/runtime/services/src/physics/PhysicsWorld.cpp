#include <orvane/runtime/PhysicsWorld.h>

#include <algorithm>
#include <cmath>

#include <orvane/core/Log.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/WorldComponents.h>

#include "physics/BulletMath.h"
#include "physics/Finite.h"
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
    for (auto& [entity, record] : joints) {
        removeJoint(record);
    }
    joints.clear();
    for (auto& [entity, record] : vehicles) {
        removeVehicle(record);
    }
    vehicles.clear();
    for (auto& [entity, record] : ragdolls) {
        removeRagdoll(record);
    }
    ragdolls.clear();
    for (auto& [entity, record] : terrains) {
        removeTerrain(record);
    }
    terrains.clear();
    for (auto& [entity, record] : bodies) {
        world.removeRigidBody(record.body.get());
    }
    bodies.clear();
}

std::size_t PhysicsWorld::Impl::totalBodyCount() const
{
    return bodies.size() + ragdollBodies + terrains.size();
}

void PhysicsWorld::Impl::forgetObject(const btCollisionObject& object)
{
    for (auto& [entity, character] : characters) {
        character.mover->forgetObject(object);
    }
}

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>(scene))
{
    scene.updateWorldTransforms();
    impl_->syncBodies();
    impl_->syncCharacters();
    log::info("Physics", "world created with {} bodies, {} characters ({} worker threads)", impl_->bodies.size(),
              impl_->characters.size(), kWorkerThreads);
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
    const bool valid = dt > 0.0f && std::isfinite(dt);
    if (valid) {
        impl.stepDt = dt;
    }
    impl.syncBodies();
    if (!valid) {
        impl.syncCharacters();
        return;
    }
    impl.followKinematics();
    // Pushes of water and wheels go in before the solver takes the velocities.
    impl.applyBuoyancy(dt);
    impl.updateVehicles(dt);
    impl.world.stepSimulation(dt, 0);
    impl.syncCharacters();
    impl.updateCharacters(dt);
    impl.writeBackBodies();
    // Wheels and bones hang from the bodies just written.
    impl.writeBackVehicles();
    impl.writeBackRagdolls();
}

std::vector<std::pair<Entity, Entity>> PhysicsWorld::takeContacts()
{
    return impl_->contacts.take();
}

void PhysicsWorld::setProjectRoot(std::filesystem::path root)
{
    impl_->projectRoot = std::move(root);
    impl_->syncTerrains();
}

const std::filesystem::path& PhysicsWorld::projectRoot() const
{
    return impl_->projectRoot;
}

void PhysicsWorld::setGravity(const glm::vec3& gravity)
{
    if (!physics::isFinite(gravity)) {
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
    return impl_->characters.size();
}

std::size_t PhysicsWorld::jointCount() const
{
    return static_cast<std::size_t>(std::count_if(impl_->joints.begin(), impl_->joints.end(),
                                                  [](const auto& entry) { return entry.second.constraint != nullptr; }));
}

std::size_t PhysicsWorld::ragdollBodyCount() const
{
    return impl_->ragdollBodies;
}

std::size_t PhysicsWorld::terrainCount() const
{
    return impl_->terrains.size();
}

} // namespace orvane
