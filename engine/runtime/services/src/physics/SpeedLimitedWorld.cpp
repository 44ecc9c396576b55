/*
 * Scales down the velocities of awake dynamic bodies just before Bullet integrates their
 * positions, keeping each direction and changing only the length.
 */
#include "physics/SpeedLimitedWorld.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace orvane::physics {
namespace {

btVector3 limited(const btVector3& velocity, btScalar limit)
{
    const btScalar length2 = velocity.length2();
    // A zero velocity returns here, so the division below never sees length 0. With limit 500, a
    // speed of 1000 is scaled by 0.5.
    if (length2 <= limit * limit) {
        return velocity;
    }
    return velocity * (limit / btSqrt(length2));
}

} // namespace

void clampVelocities(btRigidBody& body)
{
    body.setLinearVelocity(limited(body.getLinearVelocity(), kMaxLinearSpeed));
    body.setAngularVelocity(limited(body.getAngularVelocity(), kMaxAngularSpeed));
}

void SpeedLimitedWorld::integrateTransforms(btScalar timeStep)
{
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody& body = *m_nonStaticRigidBodies[i];
        if (body.isActive() && !body.isStaticOrKinematicObject()) {
            clampVelocities(body);
        }
    }
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
}

} // namespace orvane::physics
