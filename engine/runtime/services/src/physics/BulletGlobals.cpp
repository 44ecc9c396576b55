#include "physics/BulletGlobals.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "physics/ContactCollector.h"
#include "physics/ObjectTags.h"

namespace orvane::physics {
namespace {

struct Saved {
    ContactStartedCallback contactStarted = nullptr;
    ContactAddedCallback contactAdded = nullptr;
    CalculateCombinedCallback friction = nullptr;
    CalculateCombinedCallback restitution = nullptr;
    btScalar deactivationTime = 0;
};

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

// Terrain colliders ask for this (their custom-material flag): a contact on the
// inner edge between two mesh triangles gets the surface's normal instead of the
// edge's, so things slide and roll over a mesh as over one smooth surface. Bullet's
// adjustment reads the contact normal as pointing out of the mesh, which holds only
// when the mesh is the second object of the pair; otherwise the contact stays as it is.
bool smoothInnerEdges(btManifoldPoint& point, const btCollisionObjectWrapper* other, int, int,
                      const btCollisionObjectWrapper* mesh, int meshPart, int meshTriangle)
{
    if (mesh->getCollisionObject()->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
        btAdjustInternalEdgeContacts(point, mesh, other, meshPart, meshTriangle);
    }
    return false; // Bullet ignores the result
}

btScalar combineFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    return std::sqrt(std::max(btScalar(0), a->getFriction() * b->getFriction()));
}

btScalar combineRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    return std::max(a->getRestitution(), b->getRestitution());
}

} // namespace

BulletGlobals::BulletGlobals()
{
    const std::lock_guard lock(globalsMutex);
    if (worldCount++ > 0) {
        return;
    }
    saved = {gContactStartedCallback, gContactAddedCallback, gCalculateCombinedFrictionCallback,
             gCalculateCombinedRestitutionCallback, gDeactivationTime};
    gContactStartedCallback = reportContactStarted;
    gContactAddedCallback = smoothInnerEdges;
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
    gContactAddedCallback = saved.contactAdded;
    gCalculateCombinedFrictionCallback = saved.friction;
    gCalculateCombinedRestitutionCallback = saved.restitution;
    gDeactivationTime = saved.deactivationTime;
}

} // namespace orvane::physics
