#pragma once

// Recast and Detour behind one call: triangles in, a single-tile Detour navigation
// mesh out, every intermediate object freed on every path.

#include <cstddef>
#include <memory>

#include <orvane/core/Error.h>
#include <orvane/runtime/NavigationWorld.h>

#include "navigation/NavGeometry.h"

class dtNavMesh;

namespace orvane {

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

struct BuiltNavMesh {
    NavMeshPtr mesh;
    std::size_t polygons = 0;
};

// Fails with the messages the navigation world reports (no triangles, too many
// cells, a failing stage, nothing walkable).
Result<BuiltNavMesh> buildNavMesh(const NavGeometry& geometry, const NavMeshSettings& settings);

} // namespace orvane
