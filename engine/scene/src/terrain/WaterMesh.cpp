/*
 * Builds a flat unit square in the XZ plane, centred on the origin, as an evenly divided grid with
 * texture coordinates from 0 to 1.
 */
#include <orvane/scene/WaterMesh.h>

#include <algorithm>
#include <cstddef>

#include "terrain/GridIndices.h"

namespace orvane {

MeshData buildWaterGrid(int resolution)
{
    // Resolution counts cells here, not samples as for terrain: 4 cells need 5 vertices per side.
    // The minimum of 1 also keeps the divisions by n valid.
    const int cells = std::clamp(resolution, 1, kMaxWaterResolution);
    const auto side = static_cast<std::size_t>(cells) + 1;
    const auto n = static_cast<float>(cells);
    MeshData mesh;
    mesh.vertices.reserve(side * side);
    for (int i = 0; i <= cells; ++i) {
        for (int j = 0; j <= cells; ++j) {
            Vertex vertex;
            const float u = static_cast<float>(j) / n;
            const float v = static_cast<float>(i) / n;
            vertex.position = {u - 0.5f, 0.0f, v - 0.5f};
            vertex.uv = {u, v};
            mesh.vertices.push_back(vertex);
        }
    }
    mesh.indices.reserve(6 * (side - 1) * (side - 1));
    terrain::appendGridIndices(mesh.indices, static_cast<std::uint32_t>(side), 0);
    mesh.bounds = computeBounds(mesh.vertices);
    return mesh;
}

} // namespace orvane
