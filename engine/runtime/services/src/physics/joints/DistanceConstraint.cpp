#include "physics/joints/DistanceConstraint.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "physics/ConstraintRows.h"

namespace orvane::physics {
namespace {

constexpr btScalar kMinLength = btScalar(1e-6);
constexpr btScalar kTwoPi = btScalar(6.28318530718);

} // namespace

DistanceConstraint::DistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotInA,
                                       const btVector3& pivotInB, btScalar minDistance, btScalar maxDistance,
                                       btScalar springHz, btScalar springDamping)
    : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b),
      pivotA_(pivotInA),
      pivotB_(pivotInB),
      minDistance_(minDistance),
      maxDistance_(maxDistance),
      springHz_(springHz),
      springDamping_(springDamping)
{
}

void DistanceConstraint::getInfo1(btConstraintInfo1* info)
{
    const btTransform& a = m_rbA.getCenterOfMassTransform();
    const btTransform& b = m_rbB.getCenterOfMassTransform();
    armA_ = a.getBasis() * pivotA_;
    armB_ = b.getBasis() * pivotB_;
    const btVector3 delta = (b.getOrigin() + armB_) - (a.getOrigin() + armA_);
    const btScalar distance = delta.length();
    // Coinciding points give no direction; any fixed one keeps the row defined.
    normal_ = distance > kMinLength ? delta / distance : btVector3(0, 1, 0);

    if (minDistance_ == maxDistance_) {
        row_ = Row::Equal;
        error_ = distance - minDistance_;
    } else if (distance <= minDistance_) {
        row_ = Row::AtMinimum;
        error_ = distance - minDistance_;
    } else if (distance >= maxDistance_) {
        row_ = Row::AtMaximum;
        error_ = distance - maxDistance_;
    } else {
        row_ = Row::None;
    }
    info->m_numConstraintRows = row_ == Row::None ? 0 : 1;
    info->nub = row_ == Row::None ? 6 : 5;
}

void DistanceConstraint::getInfo2(btConstraintInfo2* info)
{
    // J v is the rate at which the distance grows; a positive impulse pushes apart.
    storeRow(info->m_J1linearAxis, -normal_);
    storeRow(info->m_J1angularAxis, -armA_.cross(normal_));
    storeRow(info->m_J2linearAxis, normal_);
    storeRow(info->m_J2angularAxis, armB_.cross(normal_));

    btScalar biasRate = info->erp * info->fps;
    btScalar softness = 1;
    if (springHz_ > 0) {
        // A soft constraint of spring frequency w and damping ratio z: per unit of
        // effective mass the spring k = w^2 and the damper c = 2 z w, integrated
        // implicitly over the step h, which gives a bias rate and a mixing term
        // g = 1 / (h w (2 z + h w)). The solved impulse must be (bias - J v) / (K (1 + g)).
        // Bullet's row cfm would feed g back into every iteration, which diverges for
        // g > 1 (soft springs), so the 1 / (1 + g) goes into the bias and into the
        // velocity term (Bullet's per-constraint damping) instead: exact in one pass.
        const btScalar h = 1 / info->fps;
        const btScalar w = kTwoPi * springHz_;
        const btScalar denominator = 2 * springDamping_ + h * w;
        biasRate = w / denominator;
        softness = 1 / (1 + 1 / (h * w * denominator));
        info->m_damping = softness;
    }
    info->m_constraintError[0] = -biasRate * softness * error_;
    info->m_lowerLimit[0] = row_ == Row::AtMinimum ? btScalar(0) : -SIMD_INFINITY;
    info->m_upperLimit[0] = row_ == Row::AtMaximum ? btScalar(0) : SIMD_INFINITY;
}

} // namespace orvane::physics
