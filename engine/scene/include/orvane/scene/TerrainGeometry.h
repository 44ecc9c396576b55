#pragma once

// Geometry made from terrain grids (TerrainData.h): the render mesh, the world-space
// triangle soup that physics colliders and navigation meshes are built from, and the
// ground query that places things on the terrains of a scene.
//
// Triangle layout, shared by the render mesh and terrainTriangles: vertices in grid
// order (row iz, then column ix; vertex index iz * resolution + ix), and per cell with
// i = iz * resolution + ix the two triangles (i, i + resolution, i + 1) and
// (i + 1, i + resolution, i + resolution + 1), counter-clockwise seen from +Y. A grid
// of resolution r gives r² vertices and 6 * (r - 1)² indices, at least one cell.
//
// Pure functions of their arguments (terrainGroundAt reads the scene without changing
// it); safe from any thread as long as nobody changes the scene meanwhile.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <orvane/assets/MeshData.h>
#include <orvane/scene/Export.h>
#include <orvane/scene/Fwd.h>
#include <orvane/scene/TerrainData.h>

namespace orvane {

// The render mesh in the terrain's local frame: normals from TerrainData::normalAt,
// texture coordinates (x, z) / tiling (tiling is the world distance one texture
// repeat covers, raised to at least 0.001), tangents generated, bounds set.
ORVANE_SCENE_API MeshData buildTerrainMesh(const TerrainData& data, float tiling);

// Appends the grid's samples transformed by `world` (as points, no perspective
// division) to `positions`, and the triangles of the layout above to `indices`, each
// index offset by the number of positions before the call. Neither clears nor
// reserves the lists, so several terrains can share them.
ORVANE_SCENE_API void terrainTriangles(const TerrainData& data, const glm::mat4& world,
                                       std::vector<glm::vec3>& positions, std::vector<std::uint32_t>& indices);

struct GroundHit {
    float height = 0.0f;            // world-space Y of the ground
    glm::vec3 normal{0.0f, 1.0f, 0.0f}; // unit world-space ground normal
};

// The highest terrain ground under world (x, z) over every terrain of the scene
// (equal heights keep the terrain visited first, in the registry's iteration order);
// no value when no terrain's square covers the point. Terrains are placed by
// Scene::worldMatrix, not by cached world transforms.
ORVANE_SCENE_API std::optional<GroundHit> terrainGroundAt(const Scene& scene, float x, float z,
                                                          const std::filesystem::path& projectRoot);

} // namespace orvane
