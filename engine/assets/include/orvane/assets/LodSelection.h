#pragma once

// Choosing a mesh's level of detail from its size on screen: the screen coverage
// of its bounding sphere, and the level to draw for a coverage. Pure functions of
// their arguments: they never fail, and any thread may call them.

#include <cstdint>

#include <orvane/assets/Export.h>

namespace orvane {

// Bounding radius as a fraction of half the view height at `distance`, in
// [0, 1]; 1 when the camera is inside the bounding sphere, 0 (the coarsest level)
// when any argument is not finite. fovY in radians.
ORVANE_ASSETS_API float screenCoverage(float radius, float distance, float fovY);

// Level to draw: 0 for the full mesh, k >= 1 for the k-th coarser level, at
// most lodCount. With bias 1, coverage >= 0.25 keeps the full mesh and every
// halving of the coverage goes one level coarser; a larger bias keeps finer
// levels longer. 0 when lodCount < 1 or bias is not > 0.
ORVANE_ASSETS_API std::int32_t selectLod(float coverage, std::int32_t lodCount, float bias);

} // namespace orvane
