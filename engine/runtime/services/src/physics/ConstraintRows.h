#pragma once

// Filling the rows of our own Bullet constraints: Bullet hands getInfo2 plain
// arrays of three scalars per Jacobian part.

#include <LinearMath/btVector3.h>

namespace orvane::physics {

inline void storeRow(btScalar* row, const btVector3& v)
{
    row[0] = v.x();
    row[1] = v.y();
    row[2] = v.z();
}

} // namespace orvane::physics
