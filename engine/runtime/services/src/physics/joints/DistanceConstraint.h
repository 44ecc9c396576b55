#pragma once

// A constraint that keeps two points, one on each body, between a minimum and a
// maximum distance apart. Bullet has no such constraint, so this is our own: one row
// along the line through the two points, an equality when minimum and maximum are
// equal, otherwise a one-sided row only while a limit is reached. With a spring
// frequency above zero the limits are soft: a spring of that frequency and damping
// ratio pulls the distance back into the range.

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

namespace orvane::physics {

class DistanceConstraint final : public btTypedConstraint {
public:
    // Pivots are in each body's own frame; 0 <= minDistance <= maxDistance.
    DistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotInA, const btVector3& pivotInB,
                       btScalar minDistance, btScalar maxDistance, btScalar springHz, btScalar springDamping);

    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    // No tunable parameters: the limits and the spring are fixed at creation.
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }

private:
    enum class Row { None, Equal, AtMinimum, AtMaximum };

    btVector3 pivotA_;
    btVector3 pivotB_;
    btScalar minDistance_;
    btScalar maxDistance_;
    btScalar springHz_;
    btScalar springDamping_;
    // Worked out in getInfo1 for the getInfo2 that follows it in the same step.
    Row row_ = Row::None;
    btVector3 armA_{0, 0, 0}; // from each body's centre to its point, world space
    btVector3 armB_{0, 0, 0};
    btVector3 normal_{0, 1, 0}; // from point A to point B
    btScalar error_ = 0;        // distance beyond the limit reached
};

} // namespace orvane::physics
