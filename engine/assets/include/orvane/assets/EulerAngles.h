#pragma once

// The engine's one Euler-angle convention, for entity transforms, timeline keys,
// imported nodes, physics write-back and animation: three angles in degrees
// stored as (x pitch, y yaw, z roll), composed Ry(yaw)·Rx(pitch)·Rz(roll) for
// column vectors (roll acts first, yaw last). Quaternions and matrices are turned
// back into angles by the matching Y-X-Z extraction, which yields yaw and roll in
// (-180, 180] and pitch in [-90, 90]; at pitch ±90 yaw and roll share one axis and
// the extraction picks one split.
//
// Pure functions, safe from any thread. No errors: a quaternion that is zero or not
// finite counts as the identity.

#include <glm/ext/quaternion_float.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec3.hpp>

#include <orvane/assets/Export.h>

namespace orvane {

// Ry(degrees.y)·Rx(degrees.x)·Rz(degrees.z).
ORVANE_ASSETS_API glm::mat3 eulerDegreesToMatrix(const glm::vec3& degrees);

// The unit quaternion of the same rotation.
ORVANE_ASSETS_API glm::quat eulerDegreesToQuat(const glm::vec3& degrees);

// The angles of a pure rotation matrix (columns unit length and orthogonal),
// M[column][row]: yaw = atan2(M[2][0], M[2][2]), pitch = atan2(-M[2][1],
// sqrt(M[0][1]² + M[1][1]²)), roll = atan2(sin yaw·M[1][2] - cos yaw·M[1][0],
// cos yaw·M[0][0] - sin yaw·M[0][2]).
ORVANE_ASSETS_API glm::vec3 eulerDegreesFromMatrix(const glm::mat3& rotation);

// The angles of a quaternion's rotation, after normalising it (normalizedOrIdentity).
ORVANE_ASSETS_API glm::vec3 eulerDegreesFromQuat(const glm::quat& rotation);

} // namespace orvane
