#pragma once

#include <glm/vec3.hpp>

namespace orvane {

// Axis-aligned box. The default (all zero) doubles as the empty box; a box
// computed from vertices has min <= max on every axis.
struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

static_assert(sizeof(Aabb) == 24, "Aabb is two tightly packed vec3");

} // namespace orvane
