/*
 * Turns triangles into a navigation mesh by voxelising them, keeping the cells an agent can stand
 * on and tracing polygons around what is left. buildNavMesh runs the stages in a fixed order, each
 * building on earlier results, and returns an error at the first that fails. recastConfig supplies
 * the sizes, mostly in grid cells, while Detour's parameters take the agent's sizes in world units
 * again. RecastPtr owns the intermediate objects, and the packed data block passes to the
 * dtNavMesh at the end.
 */
#include "navigation/NavMeshBuild.h"

#include <cmath>
#include <memory>
#include <vector>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>

namespace orvane {

void NavMeshDeleter::operator()(dtNavMesh* mesh) const
{
    dtFreeNavMesh(mesh);
}

namespace {

// Detour's filters reject a polygon with no flag set, so a walkable one needs at least this bit.
constexpr unsigned short kWalkableFlag = 1;

struct RecastDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <typename T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

std::unexpected<Error> stageFailed(const char* stage)
{
    return makeError("navigation mesh: {} failed", stage);
}

// Agent sizes become whole cells, rounded to the cautious side: height and radius up, climb down.
// With cells 0.25 wide and high, a height of 1.8 gives 7.2 and so 8 cells, a climb of 0.4 gives
// 1.6 and so 1, a radius of 0.4 gives 2. Both cell sizes must be above zero, as they divide here.
rcConfig recastConfig(const NavMeshSettings& s)
{
    rcConfig config{};
    config.cs = s.cellSize;
    config.ch = s.cellHeight;
    config.walkableSlopeAngle = s.agentMaxSlope;
    config.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    config.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    config.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    config.maxEdgeLen = static_cast<int>(12.0f / s.cellSize);
    config.maxSimplificationError = 1.3f;
    // Region areas count cells, not square units: 64 cells are an 8 by 8 patch.
    config.minRegionArea = 64;
    config.mergeRegionArea = 400;
    config.maxVertsPerPoly = 6;
    config.detailSampleDist = s.cellSize * 6.0f;
    config.detailSampleMaxError = s.cellHeight;
    return config;
}

} // namespace

Result<BuiltNavMesh> buildNavMesh(const NavGeometry& geometry, const NavMeshSettings& settings)
{
    if (geometry.indices.empty()) {
        return makeError("no static colliders to walk on");
    }
    rcConfig config = recastConfig(settings);
    const auto* verts = &geometry.positions[0].x;
    const int vertexCount = static_cast<int>(geometry.positions.size());
    const int triangleCount = static_cast<int>(geometry.triangleCount());
    rcCalcBounds(verts, vertexCount, config.bmin, config.bmax);

    // Recast's own grid formula, in double so that absurd bounds cannot overflow the
    // int it would store them in before the limit is checked.
    const double width = std::floor((double(config.bmax[0]) - config.bmin[0]) / config.cs + 0.5);
    const double height = std::floor((double(config.bmax[2]) - config.bmin[2]) / config.cs + 0.5);
    // Written as a negated <= so that a NaN product is refused too, before the casts to int below.
    if (!(width * height <= double(NavigationWorld::kMaxCells))) {
        return makeError("the walkable area is too large for one navigation mesh ({:.0f} x {:.0f} cells)", width,
                         height);
    }
    config.width = static_cast<int>(width);
    config.height = static_cast<int>(height);

    rcContext context(false);
    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&context, *solid, config.width, config.height, config.bmin, config.bmax,
                                       config.cs, config.ch)) {
        return stageFailed("heightfield");
    }
    // Recast reads the indices as signed, so they must stay below 2^31.
    const auto* tris = reinterpret_cast<const int*>(geometry.indices.data());
    // Zero marks a triangle unwalkable. Steep or downward-facing ones keep it but are still
    // rasterised, so they can block the way.
    std::vector<unsigned char> areas(geometry.triangleCount(), 0);
    rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, verts, vertexCount, tris, triangleCount, areas.data());
    if (!rcRasterizeTriangles(&context, verts, vertexCount, tris, areas.data(), triangleCount, *solid,
                              config.walkableClimb)) {
        return stageFailed("rasterisation");
    }
    // The low-obstacle filter makes spans walkable again and would undo the ledge filter's work if
    // it ran after it.
    rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *solid);
    rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> compact(rcAllocCompactHeightfield());
    if (!compact ||
        !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid, *compact)) {
        return stageFailed("compaction");
    }
    solid.reset();
    // Pulling the edges in by the agent's radius lets later queries treat the agent as a point. It
    // has to precede the distance field and the regions, which are computed from the area that
    // remains.
    if (!rcErodeWalkableArea(&context, config.walkableRadius, *compact)) {
        return stageFailed("erosion");
    }
    if (!rcBuildDistanceField(&context, *compact)) {
        return stageFailed("distance field");
    }
    if (!rcBuildRegions(&context, *compact, 0, config.minRegionArea, config.mergeRegionArea)) {
        return stageFailed("regions");
    }
    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours,
                                      RC_CONTOUR_TESS_WALL_EDGES)) {
        return stageFailed("contours");
    }
    RecastPtr<rcPolyMesh> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polys)) {
        return stageFailed("polygon mesh");
    }
    RecastPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&context, *polys, *compact, config.detailSampleDist,
                                          config.detailSampleMaxError, *detail)) {
        return stageFailed("detail mesh");
    }
    if (polys->npolys == 0) {
        return makeError("navigation mesh: nothing walkable (is the ground a static collider?)");
    }
    for (int i = 0; i < polys->npolys; ++i) {
        if (polys->areas[i] == RC_WALKABLE_AREA) {
            polys->flags[i] = kWalkableFlag;
        }
    }

    // The vertices are still in grid units; bmin, cs and ch let Detour turn them back into world
    // positions.
    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentMaxClimb;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs = config.cs;
    params.ch = config.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
        return stageFailed("Detour data");
    }
    NavMeshPtr mesh(dtAllocNavMesh());
    // With DT_TILE_FREE_DATA the mesh frees the block, but only once init has succeeded. Until
    // then it is ours, hence the dtFree on failure.
    if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return makeError("navigation mesh: Detour init failed");
    }
    return BuiltNavMesh{std::move(mesh), static_cast<std::size_t>(polys->npolys)};
}

} // namespace orvane
