#pragma once

// Which pairs of objects the broad phase hands to collision detection: never two
// static objects; kinematic with static or kinematic only when one is a trigger;
// anything with a dynamic body always.

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

namespace orvane::physics {

bool pairCollides(int classA, int classB);

class PairRuleFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

} // namespace orvane::physics
