#pragma once

// The mesh vertex that importers produce and the renderer uploads unchanged. Its
// 48-byte layout is part of the contract and checked at compile time. A plain value.

#include <cstddef>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace orvane {

// One mesh vertex. The renderer uploads vertex arrays unchanged as a GPU vertex
// buffer with a 48-byte stride, so the layout below is part of the contract.
struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    // xyz: unit tangent along increasing u; w: handedness (+1 or -1), so that
    // bitangent = w * cross(normal, tangent.xyz).
    glm::vec4 tangent{1.0f, 0.0f, 0.0f, 1.0f};
};

static_assert(sizeof(Vertex) == 48, "Vertex must stay 48 tightly packed bytes");
static_assert(offsetof(Vertex, position) == 0);
static_assert(offsetof(Vertex, normal) == 12);
static_assert(offsetof(Vertex, uv) == 24);
static_assert(offsetof(Vertex, tangent) == 32);

} // namespace orvane
