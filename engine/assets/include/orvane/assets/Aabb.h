#pragma once

// Axis-aligned bounding box of meshes and models, kept as two tightly packed
// vec3 because mesh bounds are stored and uploaded as they are. A plain value:
// nothing here fails or shares state.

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
