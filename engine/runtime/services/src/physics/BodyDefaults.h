#pragma once

// Settings shared by every kind of Bullet body the world builds (collider bodies,
// ragdoll parts, terrain colliders): the defaults of a body without a rigid-body
// component, the sleeping thresholds and the damping conversion.

#include <algorithm>
#include <cmath>

namespace orvane::physics {

inline constexpr float kDefaultFriction = 0.2f;
inline constexpr float kDefaultRestitution = 0.0f;
inline constexpr float kDefaultDamping = 0.05f;
// Awake bodies slower than this for kTimeBeforeSleep (BulletGlobals.h) fall asleep.
inline constexpr float kSleepLinearSpeed = 0.05f;  // m/s
inline constexpr float kSleepAngularSpeed = 0.05f; // rad/s

// Damping as a rate c (dv/dt = -c v) becomes Bullet's share of velocity lost per
// second, 1 - e^-c, which gives the same exponential decay.
inline float bulletDamping(float rate)
{
    return 1.0f - std::exp(-std::max(0.0f, rate));
}

} // namespace orvane::physics
