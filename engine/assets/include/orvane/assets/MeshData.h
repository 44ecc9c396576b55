#pragma once

// One mesh in memory, and what every producer of meshes computes for it: bounds
// and tangents. Meshes are plain values. The functions touch only their arguments,
// never fail (triangles with indices out of range are skipped), and any thread may
// call them on meshes no other thread is changing.

#include <cstdint>
#include <vector>

#include <orvane/assets/Aabb.h>
#include <orvane/assets/Export.h>
#include <orvane/assets/SkinVertex.h>
#include <orvane/assets/Vertex.h>

namespace orvane {

// One mesh in memory, exchanged by importers, the level-of-detail builder,
// the asset library and the renderer. A plain value: nothing in it is shared.
struct MeshData {
    std::vector<Vertex> vertices;
    // Triangle list, counter-clockwise front faces; every index is meant to be
    // below the vertex count.
    std::vector<std::uint32_t> indices;
    // Box around the vertex positions, set by whoever fills the mesh.
    Aabb bounds;
    // Empty for an unskinned mesh; otherwise one entry per vertex, in vertex order.
    std::vector<SkinVertex> skin;
};

// Box around the vertex positions; the all-zero box for an empty list.
ORVANE_ASSETS_API Aabb computeBounds(const std::vector<Vertex>& vertices);

// Rewrites every vertex's tangent from positions, normals, texture coordinates
// and the whole triangles of the index list. Vertices that no usable triangle
// reaches get a tangent perpendicular to their normal.
ORVANE_ASSETS_API void generateTangents(MeshData& mesh);

} // namespace orvane
