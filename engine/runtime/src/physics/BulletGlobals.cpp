/*
 * Replaces Bullet's process-wide contact, friction, restitution and sleep-time settings while at
 * least one BulletGlobals object lives. The first object saves the old values and installs the new
 * ones, and the last puts the old ones back; objects in between only change the count. Started
 * contacts go to a collector found through either body.
 */
#include "physics/BulletGlobals.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "physics/ContactCollector.h"
#include "physics/ObjectTags.h"

namespace orvane::physics {
namespace {

struct Saved {
    ContactStartedCallback contactStarted = nullptr;
    CalculateCombinedCallback friction = nullptr;
    CalculateCombinedCallback restitution = nullptr;
    btScalar deactivationTime = 0;
};

// Guards worldCount and saved, so objects made or destroyed on different threads can't both act as
// first or last.
std::mutex globalsMutex;
int worldCount = 0;
Saved saved;

void reportContactStarted(btPersistentManifold* const& manifold)
{
    const btCollisionObject& a = *manifold->getBody0();
    const btCollisionObject& b = *manifold->getBody1();
    ContactCollector* collector = collectorOf(a) != nullptr ? collectorOf(a) : collectorOf(b);
    if (collector != nullptr) {
        collector->record(entityOf(a), entityOf(b));
    }
}

btScalar combineFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    // Geometric mean: 0.25 and 1 give 0.5. The clamp keeps a negative product from becoming NaN.
    return std::sqrt(std::max(btScalar(0), a->getFriction() * b->getFriction()));
}

btScalar combineRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    // The bouncier body decides: 0 and 0.8 give 0.8.
    return std::max(a->getRestitution(), b->getRestitution());
}

} // namespace

BulletGlobals::BulletGlobals()
{
    const std::lock_guard lock(globalsMutex);
    if (worldCount++ > 0) {
        return;
    }
    saved = {gContactStartedCallback, gCalculateCombinedFrictionCallback, gCalculateCombinedRestitutionCallback,
             gDeactivationTime};
    gContactStartedCallback = reportContactStarted;
    gCalculateCombinedFrictionCallback = combineFriction;
    gCalculateCombinedRestitutionCallback = combineRestitution;
    gDeactivationTime = kTimeBeforeSleep;
}

BulletGlobals::~BulletGlobals()
{
    const std::lock_guard lock(globalsMutex);
    if (--worldCount > 0) {
        return;
    }
    gContactStartedCallback = saved.contactStarted;
    gCalculateCombinedFrictionCallback = saved.friction;
    gCalculateCombinedRestitutionCallback = saved.restitution;
    gDeactivationTime = saved.deactivationTime;
}

} // namespace orvane::physics
