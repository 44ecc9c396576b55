// Times NavigationWorld against Recast and Detour used directly on the same
// geometry: the navigation-mesh build of a hilly terrain (50, 100 and 200 m at the
// default 0.2 m cells) and findPath throughput between the same random point pairs.
//
// The peer is Recast's usual single-tile pipeline with the same configuration
// (cell size and height, agent size, region and contour settings, 6 vertices per
// polygon, a bounding-volume tree) and Detour's usual query: nearest polygons in a
// (2, 4, 2) box, findPath over at most 512 polygons, findStraightPath. It receives
// the terrain's world-space triangles ready made; our build also collects them from
// the scene, which is part of what a build costs us.
//
// Each size prints min and median over several runs of both sides, which take
// turns going first, and the min and median of the per-run ratios of ours to the
// peer (above 1 means ours is slower); the summary repeats the ratios, one
// comparison per line.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <orvane/core/Logger.h>
#include <orvane/runtime/NavigationWorld.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/TerrainGeometry.h>
#include <orvane/scene/WorldComponents.h>

#include "RatioSummary.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvane::bench::medianOf;
using orvane::bench::minOf;
using orvane::bench::printRatioSummary;
using orvane::bench::RatioLine;
using orvane::bench::timeInTurns;
using orvane::bench::TurnTimes;

constexpr int kBuildRuns = 5;
constexpr int kPathRuns = 5;
constexpr int kPathPairs = 2000;
// Caps both the polygon corridor and the corner list in rawPath. The straight-path buffer needs
// three floats per corner, hence 512 * 3 = 1536 floats there.
constexpr int kMaxPolys = 512;
// Half extents, as Detour takes them: the search box reaches 2 m to each side horizontally and 4 m
// up and down from the point.
constexpr float kExtents[3] = {2.0f, 4.0f, 2.0f};

// Times one whole batch of work on a monotonic clock. The std::function call is paid once per
// batch, so it doesn't weigh on single path queries.
double seconds(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Soup {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
};

// Recast and Detour as their own samples use them for a solo mesh.
struct RawMesh {
    // Both pointers are owned. Null is a valid state, because Detour's free functions ignore it,
    // so an instance that was never filled can be destroyed.
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    ~RawMesh()
    {
        // The query goes first because it refers to the mesh.
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

// Runs the pipeline from triangles to a ready query. Returns false, leaving out untouched, when
// Detour produces no tile data. An out that already holds a mesh would lose its pointers here, so
// callers pass an empty one.
bool rawBuild(const Soup& soup, const orvane::NavMeshSettings& s, RawMesh& out)
{
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Sizes in whole cells are rounded against the agent: height and radius up, climb down. With
    // 0.2 m cells, a radius of 0.5 m is 2.5 cells and becomes 3.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    // Edge length is counted in cells: 12 m at 0.2 m per cell gives 60.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region limits are areas in cells: 64 is an 8 by 8 patch, 1.6 m on a side at 0.2 m cells, and
    // 400 is 20 by 20.
    cfg.minRegionArea = 64;
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = 6;
    // Unlike the cell counts above, the two detail settings are in world units: 0.2 m cells give a
    // sample every 1.2 m.
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    const float* verts = &soup.positions[0].x;
    const int nverts = static_cast<int>(soup.positions.size());
    // Recast takes signed indices. The cast keeps the values as long as they stay below 2^31.
    const int* tris = reinterpret_cast<const int*>(soup.indices.data());
    const int ntris = static_cast<int>(soup.indices.size() / 3);
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    // False turns off the context's logging and timers, so they add nothing to the measured time.
    rcContext ctx(false);
    rcHeightfield* solid = rcAllocHeightfield();
    rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch);
    // Zero is Recast's null area. The marking step only writes triangles within the slope limit,
    // so steeper ones keep this value and become unwalkable.
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris, ntris, areas.data());
    rcRasterizeTriangles(&ctx, verts, nverts, tris, areas.data(), ntris, *solid, cfg.walkableClimb);
    // This filter can make spans walkable again, so it runs before the ledge filter, whose result
    // it would otherwise partly undo.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf);
    rcFreeHeightField(solid);
    // Erosion has to precede the distance field and regions, so that they cover only places where
    // the agent's centre fits. The regions in turn read the distance field.
    rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf);
    rcBuildDistanceField(&ctx, *chf);
    // The border size is 0 because a single tile has no neighbours to join.
    rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
    rcContourSet* cset = rcAllocContourSet();
    rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset);
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh);
    rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
    // Detail heights are sampled from the compact heightfield, which therefore lives until after
    // this call.
    rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    // Detour's filter rejects polygons whose flags share no bit with its include mask, so walkable
    // ones need a nonzero flag to be found at all.
    for (int i = 0; i < pmesh->npolys; ++i) {
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;
    }
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour wants the agent's size in world units, not the cell counts held in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    // The tile data is a self-contained copy, so both meshes can be freed right after, whether or
    // not this succeeded.
    const bool made = dtCreateNavMeshData(&params, &data, &size);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
    if (!made) {
        return false;
    }
    out.mesh = dtAllocNavMesh();
    // The flag hands data over to the mesh, which frees it when dtFreeNavMesh runs.
    out.mesh->init(data, size, DT_TILE_FREE_DATA);
    out.query = dtAllocNavMeshQuery();
    out.query->init(out.mesh, 4096);
    return true;
}

// Returns the number of corners on the straight path, or 0 if an endpoint has no polygon in reach
// or the goal can't be reached.
std::size_t rawPath(const RawMesh& raw, const dtQueryFilter& filter, const glm::vec3& from, const glm::vec3& to)
{
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    float start[3];
    float end[3];
    raw.query->findNearestPoly(&from.x, kExtents, &filter, &startRef, start);
    raw.query->findNearestPoly(&to.x, kExtents, &filter, &endRef, end);
    if (startRef == 0 || endRef == 0) {
        return 0;
    }
    dtPolyRef polys[kMaxPolys];
    int npolys = 0;
    const dtStatus status = raw.query->findPath(startRef, endRef, start, end, &filter, polys, &npolys, kMaxPolys);
    // Detour reports success for a partial path that ends at the polygon nearest the goal, so the
    // last polygon is compared with the goal's.
    if (dtStatusFailed(status) || npolys == 0 || polys[npolys - 1] != endRef) {
        return 0;
    }
    float straight[kMaxPolys * 3];
    int corners = 0;
    raw.query->findStraightPath(start, end, polys, npolys, straight, nullptr, nullptr, &corners, kMaxPolys);
    return static_cast<std::size_t>(corners);
}

void runSize(float size, int resolution, std::vector<RatioLine>& lines)
{
    orvane::Scene scene("bench");
    const orvane::Entity terrain = scene.createEntity("terrain");
    orvane::TerrainComponent component;
    component.size = size;
    component.resolution = resolution;
    // Hill height and width scale with the terrain, keeping slopes comparable across sizes: 50 m
    // gets 6.25 and 15, 200 m gets 25 and 60.
    component.height = 25.0f * size / 200.0f;
    component.hillSize = 60.0f * size / 200.0f;
    scene.registry().emplace<orvane::TerrainComponent>(terrain, component);
    scene.updateWorldTransforms();

    Soup soup;
    orvane::terrainTriangles(*orvane::terrainData(component, {}), scene.worldMatrix(terrain), soup.positions,
                             soup.indices);
    const orvane::NavMeshSettings settings;

    orvane::NavigationWorld world(scene, settings);
    RawMesh raw;
    const std::string sizeLabel = std::to_string(static_cast<int>(size)) + " m";
    const TurnTimes build = timeInTurns(
        "build " + sizeLabel, kBuildRuns, [&] { return seconds([&] { (void)world.build(); }); },
        [&] {
            RawMesh fresh;
            // Only the build is timed. After the swap, fresh holds the previous run's mesh and
            // frees it outside the measurement, while raw keeps the newest one for the path
            // queries below.
            const double time = seconds([&] { rawBuild(soup, settings, fresh); });
            std::swap(raw.mesh, fresh.mesh);
            std::swap(raw.query, fresh.query);
            return time;
        });
    std::printf("build %5.0f m (%zu triangles, %zu polygons): ours min %8.1f ms median %8.1f ms | "
                "raw Recast min %8.1f ms median %8.1f ms | ratio min %.2f median %.2f\n",
                static_cast<double>(size), soup.indices.size() / 3, world.polygonCount(), minOf(build.ours) * 1e3,
                medianOf(build.ours) * 1e3, minOf(build.peer) * 1e3, medianOf(build.peer) * 1e3,
                minOf(build.line.ratios), medianOf(build.line.ratios));
    lines.push_back(build.line);

    // A fixed seed gives repeated runs of the program the same pairs.
    std::mt19937 random(7);
    // Stays clear of the borders: a 50 m terrain draws from -22.5 to 22.5.
    std::uniform_real_distribution<float> coordinate(-size * 0.45f, size * 0.45f);
    std::vector<std::pair<glm::vec3, glm::vec3>> pairs;
    for (int i = 0; i < kPathPairs; ++i) {
        const glm::vec3 a(coordinate(random), 0.0f, coordinate(random));
        const glm::vec3 b(coordinate(random), 0.0f, coordinate(random));
        pairs.emplace_back(a, b);
    }
    // Points on the ground (the terrain sits at the origin), so both find the mesh.
    const auto data = orvane::terrainData(component, {});
    for (auto& [a, b] : pairs) {
        a.y = data->heightAt(a.x, a.z);
        b.y = data->heightAt(b.x, b.z);
    }
    dtQueryFilter filter;
    filter.setIncludeFlags(0xffff);
    std::size_t ourCorners = 0;
    std::size_t peerCorners = 0;
    const TurnTimes paths = timeInTurns(
        "findPath " + sizeLabel, kPathRuns,
        [&] {
            // Reset per run, so the printed total covers one pass over the pairs. Similar totals
            // on both sides suggest that they solved the same paths.
            ourCorners = 0;
            return seconds([&] {
                for (const auto& [a, b] : pairs) {
                    ourCorners += world.findPath(a, b).size();
                }
            });
        },
        [&] {
            peerCorners = 0;
            return seconds([&] {
                for (const auto& [a, b] : pairs) {
                    peerCorners += rawPath(raw, filter, a, b);
                }
            });
        });
    // Batch seconds become microseconds per query: 0.01 s over 2000 pairs prints as 5 us.
    std::printf("findPath %5.0f m (%d pairs, corners ours %zu raw %zu): ours min %8.1f us median %8.1f us | "
                "raw Detour min %8.1f us median %8.1f us | ratio min %.2f median %.2f\n",
                static_cast<double>(size), kPathPairs, ourCorners, peerCorners, minOf(paths.ours) * 1e6 / kPathPairs,
                medianOf(paths.ours) * 1e6 / kPathPairs, minOf(paths.peer) * 1e6 / kPathPairs,
                medianOf(paths.peer) * 1e6 / kPathPairs, minOf(paths.line.ratios), medianOf(paths.line.ratios));
    lines.push_back(paths.line);
}

} // namespace

int main()
{
    orvane::Logger::instance().setMinLevel(orvane::LogLevel::Warn);
    std::vector<RatioLine> lines;
    // Each step doubles the side, so the area to voxelise grows fourfold.
    runSize(50.0f, 33, lines);
    runSize(100.0f, 65, lines);
    runSize(200.0f, 129, lines);
    printRatioSummary(stdout, "ours / raw Recast and Detour, per-run ratios:", lines);
    return 0;
}
