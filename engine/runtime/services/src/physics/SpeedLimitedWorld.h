#pragma once

// Bullet's discrete dynamics world with speed limits: the velocities of awake
// dynamic bodies are clamped after the solver and before the positions are
// integrated, so no body moves faster than the limits within a step.

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include <orvane/core/MathUtils.h>

namespace orvane::physics {

inline constexpr float kMaxLinearSpeed = 500.0f;               // m/s
inline constexpr float kMaxAngularSpeed = 0.25f * kPi * 60.0f; // rad/s, about 47.12

void clampVelocities(btRigidBody& body);

class SpeedLimitedWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void integrateTransforms(btScalar timeStep) override;
};

} // namespace orvane::physics
