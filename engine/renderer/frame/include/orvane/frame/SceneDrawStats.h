#pragma once

// What the scene renderer reports about one frame it built: draw calls, triangles,
// objects drawn, culled and drawn coarser, lights, particles, and which optional
// techniques ran. All zero at the start of a frame; a plain value.

#include <cstdint>

namespace orvane::render {

struct SceneDrawStats {
    // 2 + 2 x (visible draws after instance merging) + 1 with the grid, then what
    // the passes add
    std::uint32_t draws = 0;
    std::uint32_t triangles = 0; // of the visible draws, before instance merging
    std::uint32_t visibleObjects = 0; // visible draws before instance merging
    std::uint32_t culledObjects = 0; // draw sources rejected by the frustum
    std::uint32_t reducedDetailObjects = 0; // visible draws at a detail level above 0
    std::uint32_t lights = 0; // directional plus local lights taken
    std::uint32_t particles = 0;
    std::uint8_t parallelRecording = 0; // a draw list reached the parallel threshold
    std::uint8_t sunShadowsUsed = 0;
    std::uint8_t virtualShadowsUsed = 0;
    std::uint32_t vsmResidentPages = 0;
    std::uint32_t vsmCachedPages = 0;
    std::uint32_t vsmRenderedPages = 0;
    std::uint8_t environmentReady = 0; // the sky environment was available and bound
    std::uint8_t ssaoUsed = 0;
};

} // namespace orvane::render
