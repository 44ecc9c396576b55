#pragma once

// The height grid of a terrain component, shared by the renderer, physics,
// navigation and foliage.
//
// A grid is a square of `size` metres centred on the terrain entity's origin, with
// `resolution` samples a side. Sample (ix, iz) lies at local
// (ix * cell - size/2, heights[iz * resolution + ix], iz * cell - size/2), with
// cell = size / (resolution - 1): columns run along local +X, rows along local +Z.
// Heights are final local heights (the component's `height` already applied).
//
// terrainData() builds grids from the component's heightmap image (project-relative,
// its red channel) or, without one, from hillNoise, and keeps them in a process-wide
// cache keyed by terrainKey(). Grids are immutable and shared: one handed out stays
// valid after the cache drops it, and readers on any thread need no lock.
//
// Invariants of every grid terrainData() returns: 2 <= resolution <= 1025,
// size >= 0.01, heights.size() == resolution * resolution. The queries below rely on
// them; a grid filled by hand must keep them too.
//
// Failures: a heightmap that cannot be read, or a reference that leaves the project
// folder, logs one warning (category "Terrain") each time its grid is built (once per
// key while cached) and gives generated hills. All functions are safe from any thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include <orvane/scene/Export.h>
#include <orvane/scene/WorldComponents.h>

namespace orvane {

inline constexpr std::int32_t kMinTerrainResolution = 2;
inline constexpr std::int32_t kMaxTerrainResolution = 1025;
// The cache holds at most this many grids; a further new key empties it first.
inline constexpr std::size_t kTerrainCacheCapacity = 33;

struct TerrainData {
    std::int32_t resolution = kMinTerrainResolution; // samples a side
    float size = 1.0f;                               // side length in metres
    std::vector<float> heights;                      // row-major, resolution * resolution

    // Bilinear height at local (x, z); points outside the square take the height of
    // the nearest edge, and the far corner gives the last sample exactly.
    ORVANE_SCENE_API float heightAt(float x, float z) const;
    // Unit normal at local (x, z) from central differences one cell apart.
    ORVANE_SCENE_API glm::vec3 normalAt(float x, float z) const;
    // Local position of sample (ix, iz); both must lie inside the grid (unchecked).
    ORVANE_SCENE_API glm::vec3 vertex(int ix, int iz) const;
};

// The component's grid, from the cache or built now; never null. The resolution is
// clamped to [kMinTerrainResolution, kMaxTerrainResolution], the size raised to 0.01.
// Reads `projectRoot / heightmap` when both are set; an empty one of the two gives
// hills without a message. Two threads missing the same key both build it and both
// receive the grid that was cached first.
ORVANE_SCENE_API std::shared_ptr<const TerrainData> terrainData(const TerrainComponent& terrain,
                                                                const std::filesystem::path& projectRoot);

// Cache key of the component's grid: changes whenever an input of the grid changes,
// including the heightmap file's last-write time. Appearance fields (colours,
// texture, tiling) do not enter it.
ORVANE_SCENE_API std::uint64_t terrainKey(const TerrainComponent& terrain, const std::filesystem::path& projectRoot);

// Five octaves of seeded value noise, in [0, 1); equal inputs give equal values.
ORVANE_SCENE_API float hillNoise(float x, float z, std::int32_t seed);

} // namespace orvane
