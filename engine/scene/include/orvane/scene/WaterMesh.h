#pragma once

// The flat surface mesh of water: a unit square centred on the origin at height 0,
// subdivided into a grid, which the renderer scales to the water component's width
// and length and displaces with its waves. Pure function; safe from any thread.

#include <cstdint>

#include <orvane/assets/MeshData.h>
#include <orvane/scene/Export.h>

namespace orvane {

inline constexpr int kMaxWaterResolution = 1024;

// n = resolution clamped to [1, kMaxWaterResolution] cells a side: (n + 1)² vertices
// (row i, then column j: position (j/n - 0.5, 0, i/n - 0.5), normal +Y, texture
// coordinate (j/n, i/n), tangent +X) and 6n² indices in the triangle layout of
// TerrainGeometry.h; bounds set, tangents as given.
ORVANE_SCENE_API MeshData buildWaterGrid(int resolution);

} // namespace orvane
