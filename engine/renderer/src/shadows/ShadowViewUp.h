#pragma once

#include <cmath>

#include <glm/vec3.hpp>

namespace orvane::render {

// The reference up of a shadow view looking along `direction`: world Y, or world Z
// when the view looks (almost) straight up or down, where Y would be parallel to it.
inline glm::vec3 shadowViewUp(const glm::vec3& direction)
{
    return std::abs(direction.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
}

} // namespace orvane::render
