#include "physics/joints/LimitedJoints.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "physics/ConstraintRows.h"

namespace orvane::physics {
namespace {

// One row of J v = d(value)/dt, already filled, gets its target: arrive at the limit
// within the step, or leave it when past. `lower` keeps value >= limit, else <=.
void limitRow(btTypedConstraint::btConstraintInfo2& info, int row, btScalar value, btScalar limit, bool lower)
{
    const btScalar gap = value - limit; // >= 0 is allowed for a lower limit, <= 0 for an upper one
    const bool past = lower ? gap < 0 : gap > 0;
    const btScalar rate = past ? info.erp * info.fps : info.fps;
    info.m_constraintError[row] = -rate * gap;
    info.m_lowerLimit[row] = lower ? btScalar(0) : -SIMD_INFINITY;
    info.m_upperLimit[row] = lower ? SIMD_INFINITY : btScalar(0);
}

// Appends the two limit rows for a value whose rate is J1 v1 + J2 v2.
void addLimitRows(btTypedConstraint::btConstraintInfo2& info, int firstRow, const btVector3& linearA,
                  const btVector3& angularA, const btVector3& linearB, const btVector3& angularB, btScalar value,
                  btScalar min, btScalar max)
{
    for (int k = 0; k < 2; ++k) {
        const int row = (firstRow + k) * info.rowskip;
        storeRow(info.m_J1linearAxis + row, linearA);
        storeRow(info.m_J1angularAxis + row, angularA);
        storeRow(info.m_J2linearAxis + row, linearB);
        storeRow(info.m_J2angularAxis + row, angularB);
        limitRow(info, row, value, k == 0 ? min : max, k == 0);
    }
}

} // namespace

void LimitedHinge::setRange(btScalar min, btScalar max, bool free)
{
    limited_ = !free;
    min_ = min;
    max_ = max;
    setLimit(1, -1); // Bullet's own limit off (free when low > high)
}

void LimitedHinge::getInfo1(btConstraintInfo1* info)
{
    btHingeConstraint::getInfo1(info);
    hingeRows_ = info->m_numConstraintRows;
    if (limited_) {
        info->m_numConstraintRows += 2;
        info->nub -= 2;
    }
}

void LimitedHinge::getInfo2(btConstraintInfo2* info)
{
    btHingeConstraint::getInfo2(info);
    if (!limited_) {
        return;
    }
    const btTransform& a = getRigidBodyA().getCenterOfMassTransform();
    const btVector3 axis = a.getBasis() * getAFrame().getBasis().getColumn(2);
    const btScalar angle = kBulletHingeSign * getHingeAngle(a, getRigidBodyB().getCenterOfMassTransform());
    const btVector3 zero(0, 0, 0);
    addLimitRows(*info, hingeRows_, zero, -axis, zero, axis, angle, min_, max_);
}

LimitedSlider::LimitedSlider(btRigidBody& a, btRigidBody& b, const btTransform& frameInA, const btTransform& frameInB)
    : btSliderConstraint(a, b, frameInA, frameInB, true)
{
    setLowerLinLimit(1); // Bullet's own limit off (free when lower > upper)
    setUpperLinLimit(-1);
}

void LimitedSlider::setRange(btScalar min, btScalar max, bool free)
{
    limited_ = !free;
    min_ = min;
    max_ = max;
}

void LimitedSlider::getInfo1(btConstraintInfo1* info)
{
    btSliderConstraint::getInfo1(info);
    sliderRows_ = info->m_numConstraintRows;
    if (limited_) {
        info->m_numConstraintRows += 2;
        info->nub -= 2;
    }
}

void LimitedSlider::getInfo2(btConstraintInfo2* info)
{
    btSliderConstraint::getInfo2(info);
    if (!limited_) {
        return;
    }
    // Position d = (pB - pA) . n with n turning with A; its rate in the bodies' terms.
    const btTransform& frameA = getCalculatedTransformA();
    const btVector3 n = frameA.getBasis().getColumn(0);
    const btVector3 pointB = getCalculatedTransformB().getOrigin();
    const btScalar position = (pointB - frameA.getOrigin()).dot(n);
    const btVector3 armA = pointB - getRigidBodyA().getCenterOfMassPosition();
    const btVector3 armB = pointB - getRigidBodyB().getCenterOfMassPosition();
    addLimitRows(*info, sliderRows_, -n, -armA.cross(n), n, armB.cross(n), position, min_, max_);
}

} // namespace orvane::physics
