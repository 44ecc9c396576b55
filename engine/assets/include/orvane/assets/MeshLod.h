#pragma once

// Coarser levels of detail of a mesh by vertex clustering. Every level indexes the
// source mesh's own vertex array. A mesh that cannot be simplified comes back
// unchanged or without levels, never as an error. Pure functions: any thread may
// call them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <orvane/assets/Export.h>
#include <orvane/assets/Fwd.h>

namespace orvane {

// One coarser level of a mesh: a new triangle list over the source mesh's own
// vertex array, so every level draws from the full mesh's vertex buffer.
struct MeshLod {
    std::vector<std::uint32_t> indices;
    // Grid cell size that produced the level, as a fraction of the source
    // mesh's bounding-box diagonal.
    float cellFraction = 0.0f;
};

// Vertex clustering: vertices are grouped by a uniform grid (cell size =
// cellFraction * bounding diagonal) and by the dominant axis of their normal;
// each group is represented by the member nearest its centroid, and triangles
// are re-indexed onto the representatives. Collapsed and repeated triangles are
// dropped; winding is kept. Returns the input indices unchanged when the mesh
// cannot be simplified (too few indices, no vertices, a zero-size box, fraction
// not > 0, or an index out of range).
ORVANE_ASSETS_API std::vector<std::uint32_t> simplifyByClustering(const MeshData& mesh, float cellFraction);

// Up to maxLevels coarser levels, finest first, each with at least 8 triangles
// and at most 60 % of the triangles of the level before it (the first: of the
// mesh). Empty when the mesh has fewer than minTriangles triangles.
ORVANE_ASSETS_API std::vector<MeshLod> buildLods(const MeshData& mesh, std::int32_t maxLevels,
                                                 std::size_t minTriangles);

} // namespace orvane
