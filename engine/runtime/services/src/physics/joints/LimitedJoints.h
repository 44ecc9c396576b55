#pragma once

// Hinge and slider joints with speculative limits. Bullet's own limits act only once
// a joint has passed them, so a fast joint runs past its stop by up to one step's
// travel and (with Bullet's default bounce) springs back; Jolt's stop it there. These
// add their own two limit rows instead: each lets the joint reach its limit within the
// step but not pass it, and pushes a joint that is past it back by the solver's error
// reduction. Bullet's own limits stay switched off.
//
// Angles and positions are ours: a hinge's angle is the second body's turn about the
// hinge axis relative to the first, right-handed, 0 where the joint was made; a
// slider's position is the second body's travel along the axis relative to the first.

#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/ConstraintSolver/btSliderConstraint.h>

namespace orvane::physics {

// Bullet measures a hinge's angle, and drives its motor, the other way round from
// ours.
inline constexpr btScalar kBulletHingeSign = -1;

class LimitedHinge final : public btHingeConstraint {
public:
    using btHingeConstraint::btHingeConstraint;

    // Radians, min <= 0 <= max; `free` drops the limit rows.
    void setRange(btScalar min, btScalar max, bool free);

    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;

private:
    bool limited_ = false;
    btScalar min_ = 0;
    btScalar max_ = 0;
    int hingeRows_ = 0;
};

class LimitedSlider final : public btSliderConstraint {
public:
    LimitedSlider(btRigidBody& a, btRigidBody& b, const btTransform& frameInA, const btTransform& frameInB);

    // Length units, min <= 0 <= max; `free` drops the limit rows.
    void setRange(btScalar min, btScalar max, bool free);

    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;

private:
    bool limited_ = false;
    btScalar min_ = 0;
    btScalar max_ = 0;
    int sliderRows_ = 0;
};

} // namespace orvane::physics
