/*
 * Copies component by component in both directions, reordering a quaternion's parts because the
 * two libraries' constructors disagree on where w goes.
 */
#pragma once

// Conversions between glm and Bullet's single-precision math types.

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace orvane::physics {

inline btVector3 toBullet(const glm::vec3& v)
{
    return {v.x, v.y, v.z};
}

inline btQuaternion toBullet(const glm::quat& q)
{
    return {q.x, q.y, q.z, q.w};
}

inline glm::vec3 toGlm(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

inline glm::quat toGlm(const btQuaternion& q)
{
    // glm's constructor takes w first, Bullet's takes it last.
    return {q.w(), q.x(), q.y(), q.z()};
}

} // namespace orvane::physics
