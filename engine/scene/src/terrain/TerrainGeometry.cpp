/*
 * Turns height grids into triangles, either as a render mesh in local space or as bare world-space
 * triangles, and answers single ground queries. Both triangle builders emit vertices row by row,
 * the order appendGridIndices relies on.
 */
#include <orvane/scene/TerrainGeometry.h>

#include <algorithm>
#include <cstddef>

#include <glm/vec4.hpp>

#include "terrain/GridIndices.h"
#include "terrain/TerrainCover.h"

namespace orvane {
namespace {

std::size_t sampleCount(const TerrainData& data)
{
    const auto side = static_cast<std::size_t>(data.resolution);
    return side * side;
}

std::size_t indexCount(const TerrainData& data)
{
    const auto cells = static_cast<std::size_t>(data.resolution - 1);
    // Two triangles of three indices per cell: resolution 3 has 2 * 2 cells and needs 24.
    return 6 * cells * cells;
}

} // namespace

MeshData buildTerrainMesh(const TerrainData& data, float tiling)
{
    const float repeat = std::max(0.001f, tiling);
    MeshData mesh;
    mesh.vertices.reserve(sampleCount(data));
    for (int iz = 0; iz < data.resolution; ++iz) {
        for (int ix = 0; ix < data.resolution; ++ix) {
            Vertex vertex;
            vertex.position = data.vertex(ix, iz);
            vertex.normal = data.normalAt(vertex.position.x, vertex.position.z);
            // The tiling value is the local length that one texture repeat covers: x = 6 with
            // tiling 4 gives u = 1.5.
            vertex.uv = glm::vec2(vertex.position.x, vertex.position.z) / repeat;
            mesh.vertices.push_back(vertex);
        }
    }
    mesh.indices.reserve(indexCount(data));
    terrain::appendGridIndices(mesh.indices, static_cast<std::uint32_t>(data.resolution), 0);
    generateTangents(mesh);
    mesh.bounds = computeBounds(mesh.vertices);
    return mesh;
}

void terrainTriangles(const TerrainData& data, const glm::mat4& world, std::vector<glm::vec3>& positions,
                      std::vector<std::uint32_t>& indices)
{
    // Taken before any vertex is added, so the new indices point past what the caller's vectors
    // already hold and several terrains can be gathered in one pair.
    const auto base = static_cast<std::uint32_t>(positions.size());
    for (int iz = 0; iz < data.resolution; ++iz) {
        for (int ix = 0; ix < data.resolution; ++ix) {
            positions.push_back(glm::vec3(world * glm::vec4(data.vertex(ix, iz), 1.0f)));
        }
    }
    terrain::appendGridIndices(indices, static_cast<std::uint32_t>(data.resolution), base);
}

// Prepares every terrain for one query; code with many queries should keep one TerrainCover, as
// foliageInstances does.
std::optional<GroundHit> terrainGroundAt(const Scene& scene, float x, float z, const std::filesystem::path& projectRoot)
{
    terrain::TerrainCover cover(scene, projectRoot);
    return cover.groundAt(x, z);
}

} // namespace orvane
