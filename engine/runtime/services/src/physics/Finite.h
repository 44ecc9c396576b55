#pragma once

// Finite-value checks for what reaches Bullet: one NaN or infinity in a body's values
// poisons every body it touches, so the passes check first.

#include <cmath>

#include <glm/vec3.hpp>

namespace orvane::physics {

inline bool isFinite(float value)
{
    return std::isfinite(value);
}

inline bool isFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace orvane::physics
