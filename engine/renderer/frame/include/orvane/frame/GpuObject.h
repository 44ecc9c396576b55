#pragma once

// One object record of the frame's object buffer (208 bytes), as the shaders read
// it: a mesh draw, a decal or a water surface. Member names and offsets are those of
// frame.glsl. The default has identity matrices, no textures and all else 0.

#include <cstddef>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <orvane/frame/BindlessTable.h>

namespace orvane::render {

struct GpuObject {
    glm::mat4 world{1.0f}; // water: world x scale(width, 1, length)
    glm::mat4 normalMatrix{1.0f}; // decals: the inverse of the world matrix; water: identity
    glm::vec4 baseColorMetallic{0.0f}; // decals: colour, opacity; water: shallow colour, 0
    glm::vec4 emissiveRoughness{0.0f}; // emissive x strength, roughness; water: deep colour, 0
    // highlight (1 or 0), pattern, pattern parameter or a skinned mesh's first joint,
    // skinned (1 when its joints were appended); water: wave height, wave length,
    // wave speed, clarity
    glm::vec4 params{0.0f};
    // base colour, metallic-roughness, emissive, normal; a decal's texture in the first
    glm::uvec4 textures{kInvalidBindlessIndex};
    glm::vec4 surface{0.0f}; // alpha cut-off when masked (else 0), two-sided (1 or 0)
};

static_assert(sizeof(GpuObject) == 208, "the shaders read 208-byte objects");
static_assert(offsetof(GpuObject, world) == 0);
static_assert(offsetof(GpuObject, normalMatrix) == 64);
static_assert(offsetof(GpuObject, baseColorMetallic) == 128);
static_assert(offsetof(GpuObject, emissiveRoughness) == 144);
static_assert(offsetof(GpuObject, params) == 160);
static_assert(offsetof(GpuObject, textures) == 176);
static_assert(offsetof(GpuObject, surface) == 192);

} // namespace orvane::render
