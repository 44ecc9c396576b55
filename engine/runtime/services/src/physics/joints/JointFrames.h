#pragma once

// Frames for Bullet constraints, which take each side's frame in that body's own
// space: world frames built from axes, and their view from a body.

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "physics/BulletMath.h"

namespace orvane::physics {

// A unit vector at right angles to the unit `axis`, always the same for the same axis.
inline glm::vec3 perpendicularAxis(const glm::vec3& axis)
{
    return std::abs(axis.y) < 0.9f ? glm::normalize(glm::cross(axis, glm::vec3(0.0f, 1.0f, 0.0f)))
                                   : glm::normalize(glm::cross(axis, glm::vec3(1.0f, 0.0f, 0.0f)));
}

// A world frame at `origin` whose columns are the given orthonormal axes.
inline btTransform frameAt(const glm::vec3& origin, const glm::vec3& x, const glm::vec3& y, const glm::vec3& z)
{
    const btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    return btTransform(basis, toBullet(origin));
}

// A world frame as the body sees it.
inline btTransform inBody(const btRigidBody& body, const btTransform& world)
{
    return body.getCenterOfMassTransform().inverse() * world;
}

} // namespace orvane::physics
