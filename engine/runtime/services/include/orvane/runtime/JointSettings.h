#pragma once

// What a JointComponent asks of the physics world once its fields are clamped: the
// joint type, the hinge or slider range, the distance range, the spring and the
// motor. The physics world builds and refreshes its joints from these values; editors
// and debug views can draw the same limits.
//
// Invariants: minLimit <= 0 <= maxLimit (a range always holds the pose the joint was
// created in); hinge angles are radians within [-pi, pi], a free hinge has exactly
// [-pi, pi] and a free slider [-FLT_MAX, FLT_MAX]; 0 <= minDistance and, unless it is
// kDistanceAtCreation, minDistance <= maxDistance; springHz and motorForce are >= 0.
// A type outside JointType gives the hinge, the field's default, with knownType false.
// Non-finite fields are passed through: check `finite` before using the values.
// Pure functions: thread-safe, never fail.

#include <orvane/runtime/Export.h>
#include <orvane/scene/PhysicsComponents.h>

namespace orvane {

struct JointSettings {
    // maxDistance value that means "the distance between the two points when the
    // joint is created".
    static constexpr float kDistanceAtCreation = -1.0f;

    JointType type = JointType::Hinge;
    bool knownType = true;
    bool finite = true; // every number of the component is finite

    // Hinge (radians) or slider (length units).
    float minLimit = 0.0f;
    float maxLimit = 0.0f;

    // Distance joint.
    float minDistance = 0.0f;
    float maxDistance = kDistanceAtCreation;
    float springHz = 0.0f; // 0: the distance limits are hard
    float springDamping = 0.5f;

    // Hinge: radians per second and torque; slider: units per second and force. The
    // motor runs only while motorForce > 0.
    float motorSpeed = 0.0f;
    float motorForce = 0.0f;
};

// True for the five joint types.
ORVANE_RUNTIME_API bool isKnownJointType(JointType type);

ORVANE_RUNTIME_API JointSettings jointSettings(const JointComponent& joint);

// True when a hinge range or slider range leaves the joint free.
ORVANE_RUNTIME_API bool isFreeRange(const JointSettings& settings);

} // namespace orvane
