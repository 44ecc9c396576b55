#pragma once

// Quaternion helpers shared by every place that blends or stores rotations, so
// that the sampler of imported animations, timelines and physics agree on the
// last bit. Quaternions are glm's (constructed w first, stored x, y, z, w).
//
// Pure functions, safe from any thread. No errors.

#include <glm/ext/quaternion_float.hpp>

#include <orvane/assets/Export.h>

namespace orvane {

// q scaled by 1 / |q|; the identity when |q| is zero or not finite.
ORVANE_ASSETS_API glm::quat normalizedOrIdentity(const glm::quat& q);

// Spherical interpolation from q0 (u = 0) to q1 (u = 1) along the shorter arc:
// when the four-component dot product is negative, q1 is negated. Rotations whose
// dot product exceeds 1 - 2^-23 are blended component-wise, where sin θ would be
// too small to divide by. The result is not normalised.
ORVANE_ASSETS_API glm::quat slerpShortestArc(const glm::quat& q0, const glm::quat& q1, float u);

} // namespace orvane
