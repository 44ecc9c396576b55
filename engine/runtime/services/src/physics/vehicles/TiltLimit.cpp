/*
 * Adds a one-sided angular row to the solver while the chassis leans too far. The getInfo1 call
 * measures the lean and stores the axis and the excess, which getInfo2 then reads, so the two must
 * run in that order within a step.
 */
#include "physics/vehicles/TiltLimit.h"

#include <algorithm>

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "physics/ConstraintRows.h"

namespace orvane::physics {
namespace {

constexpr btScalar kMinAxisLength = btScalar(1e-6);

} // namespace

TiltLimit::TiltLimit(btRigidBody& chassis, btRigidBody& fixed, btScalar maxTiltRadians)
    : btTypedConstraint(MAX_CONSTRAINT_TYPE, chassis, fixed),
      maxTilt_(maxTiltRadians)
{
}

void TiltLimit::getInfo1(btConstraintInfo1* info)
{
    const btVector3 up = m_rbA.getCenterOfMassTransform().getBasis().getColumn(1);
    const btVector3 worldUp(0, 1, 0);
    const btScalar tilt = btAcos(std::clamp(up.dot(worldUp), btScalar(-1), btScalar(1)));
    btVector3 axis = up.cross(worldUp);
    const btScalar length = axis.length();
    if (tilt <= maxTilt_) {
        info->m_numConstraintRows = 0;
        info->nub = 6;
        return;
    }
    // Upside down the axis is undefined; any horizontal one rights the chassis.
    uprightAxis_ = length > kMinAxisLength ? axis / length : btVector3(1, 0, 0);
    excess_ = tilt - maxTilt_;
    info->m_numConstraintRows = 1;
    info->nub = 5;
}

void TiltLimit::getInfo2(btConstraintInfo2* info)
{
    storeRow(info->m_J1angularAxis, uprightAxis_);
    storeRow(info->m_J2angularAxis, -uprightAxis_);
    // The row asks for a turning speed that removes the share erp of the excess in one step. With
    // a lower limit of 0 the impulse can't push the chassis further over or hold back its return.
    info->m_constraintError[0] = info->erp * info->fps * excess_;
    info->m_lowerLimit[0] = 0;
    info->m_upperLimit[0] = SIMD_INFINITY;
}

} // namespace orvane::physics
