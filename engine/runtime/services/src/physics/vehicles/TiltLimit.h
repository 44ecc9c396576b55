#pragma once

// Keeps a vehicle's chassis from tipping over: its up axis may lean at most a given
// angle from the world's up. Bullet has no such constraint, so this is our own: one
// angular row against the fixed world, only while the limit is reached, which may
// only turn the chassis back upright.

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

namespace orvane::physics {

class TiltLimit final : public btTypedConstraint {
public:
    // `fixed` is a static body outside the world; the chassis's local up is +Y.
    TiltLimit(btRigidBody& chassis, btRigidBody& fixed, btScalar maxTiltRadians);

    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

private:
    btScalar maxTilt_;
    btScalar excess_ = 0;      // tilt beyond the limit, from getInfo1
    btVector3 uprightAxis_{1, 0, 0}; // turning about it raises the chassis
};

} // namespace orvane::physics
