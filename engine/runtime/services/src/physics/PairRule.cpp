/*
 * Reads the class bits off the two objects behind a pair of proxies and decides from their union.
 */
#include "physics/PairRule.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include "physics/ObjectTags.h"

namespace orvane::physics {

bool pairCollides(int classA, int classB)
{
    const int both = classA | classB;
    if ((both & kClassDynamic) != 0) {
        return true;
    }
    if ((both & kClassKinematic) == 0) {
        return false;
    }
    // No dynamic bit is set here: kinematic (2) with a static trigger (4) gives 6 and passes,
    // kinematic with plain static gives 2 and fails.
    return (both & kClassTrigger) != 0;
}

bool PairRuleFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    const auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    return pairCollides(a->getUserIndex2(), b->getUserIndex2());
}

} // namespace orvane::physics
