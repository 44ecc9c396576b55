#pragma once

// One draw of the frame's visible or shadow-caster list: a mesh level drawn for
// `instanceCount` consecutive objects of the frame's object list from
// `firstInstance` on. Built by the scene renderer's gathering, read by the passes.

#include <cstdint>

#include <glm/vec3.hpp>

#include <orvane/frame/Fwd.h>

namespace orvane::render {

inline constexpr std::uint8_t kDrawAlphaMasked = 1; // cut out below the surface's alpha cut-off
inline constexpr std::uint8_t kDrawTwoSided = 2; // drawn without face culling

struct DrawItem {
    const GpuMesh* mesh = nullptr; // the level of detail to draw
    std::uint32_t firstInstance = 0; // index of its first object
    glm::vec3 centre{0.0f}; // world bounds
    glm::vec3 halfExtents{0.0f};
    std::uint32_t instanceCount = 1;
    std::uint64_t casterId = 0; // the entity
    std::uint64_t stateHash = 0; // the mesh level and the world matrix
    std::uint8_t flags = 0; // kDrawAlphaMasked | kDrawTwoSided; 0 for a skinned mesh
    bool materialTextures = false; // one of its objects reads a material texture
};

} // namespace orvane::render
