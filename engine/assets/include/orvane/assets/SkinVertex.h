#pragma once

// Skinning influences of one vertex, the second vertex stream of skinned meshes.
// Its 24-byte layout is part of the renderer's contract and checked at compile
// time. A plain value.

#include <cstddef>

#include <glm/ext/vector_uint4_sized.hpp>
#include <glm/vec4.hpp>

namespace orvane {

// Skinning influences of one vertex, read by the renderer as a second vertex
// stream with a 24-byte stride.
struct SkinVertex {
    glm::u16vec4 joints{0, 0, 0, 0}; // indices into the skin's joint list
    glm::vec4 weights{1.0f, 0.0f, 0.0f, 0.0f}; // producers normalise them to sum to 1
};

static_assert(sizeof(SkinVertex) == 24, "SkinVertex must stay 24 tightly packed bytes");
static_assert(offsetof(SkinVertex, joints) == 0);
static_assert(offsetof(SkinVertex, weights) == 8);

} // namespace orvane
