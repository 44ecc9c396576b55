#include <orvane/assets/MeshLod.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <glm/geometric.hpp>

#include <orvane/assets/MeshData.h>

namespace orvane {
namespace {

// Upper bound of grid cells per axis. Keeps a tiny cell fraction or a
// non-finite box from overflowing the integer conversion, and keeps every cell
// coordinate inside its bit field of the cluster key (the narrowest is 19 bits).
constexpr std::int32_t kMaxGridCells = 1 << 19;

// The requested cell size, raised where needed so the grid still spans the
// whole box within kMaxGridCells per axis. Clamping only the cell count would
// pile every vertex beyond the last cell into it and collapse the mesh.
float clampedCellSize(const glm::vec3& extent, float requested)
{
    const float longest = std::max({extent.x, extent.y, extent.z});
    return std::max(requested, longest / static_cast<float>(kMaxGridCells));
}

std::int32_t gridSize(float extent, float cellSize)
{
    const float cells = std::ceil(extent / cellSize);
    if (!(cells >= 1.0f)) { // also catches NaN
        return 1;
    }
    if (cells >= static_cast<float>(kMaxGridCells)) {
        return kMaxGridCells;
    }
    return static_cast<std::int32_t>(cells);
}

std::uint64_t cellCoordinate(float offset, float cellSize, std::int32_t cells)
{
    const float cell = offset / cellSize;
    if (!(cell >= 1.0f)) { // below the second cell, or NaN
        return 0;
    }
    if (cell >= static_cast<float>(cells - 1)) {
        return static_cast<std::uint64_t>(cells - 1);
    }
    return static_cast<std::uint64_t>(cell);
}

// Six classes by the dominant axis of the normal and its sign, so that
// opposite-facing surfaces sharing a cell (a thin wall) are never merged.
std::uint64_t normalClass(const glm::vec3& n)
{
    const float ax = std::abs(n.x);
    const float ay = std::abs(n.y);
    const float az = std::abs(n.z);
    if (ax >= ay && ax >= az) {
        return n.x >= 0.0f ? 0 : 1;
    }
    if (ay >= az) {
        return n.y >= 0.0f ? 2 : 3;
    }
    return n.z >= 0.0f ? 4 : 5;
}

using Triangle = std::array<std::uint32_t, 3>;

struct TriangleHash {
    std::size_t operator()(const Triangle& t) const noexcept
    {
        return static_cast<std::size_t>((std::uint64_t{t[2]} * 83492791u) ^ (std::uint64_t{t[1]} * 19349663u) ^
                                        (std::uint64_t{t[0]} * 73856093u));
    }
};

// Rotated so the smallest index leads; the cyclic order, and so the winding,
// is unchanged.
Triangle canonical(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    if (a < b && a < c) {
        return {a, b, c};
    }
    if (b < c) {
        return {b, c, a};
    }
    return {c, a, b};
}

bool indicesInRange(const std::vector<std::uint32_t>& indices, std::size_t vertexCount)
{
    const std::size_t whole = indices.size() / 3 * 3;
    for (std::size_t k = 0; k < whole; ++k) {
        if (indices[k] >= vertexCount) {
            return false;
        }
    }
    return true;
}

// Representative vertex of every vertex: the member of its cluster nearest the
// cluster's centroid, the earlier member on a tie.
std::vector<std::uint32_t> clusterRepresentatives(const std::vector<Vertex>& vertices, const Aabb& box, float cellSize)
{
    const glm::vec3 extent = box.max - box.min;
    const std::int32_t gx = gridSize(extent.x, cellSize);
    const std::int32_t gy = gridSize(extent.y, cellSize);
    const std::int32_t gz = gridSize(extent.z, cellSize);

    // Clusters are numbered in order of their first member, so sums accumulate
    // in increasing vertex order.
    std::unordered_map<std::uint64_t, std::uint32_t> clusterOfKey;
    std::vector<std::uint32_t> clusterOfVertex(vertices.size());
    std::vector<glm::vec3> sums;
    std::vector<std::uint32_t> counts;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const glm::vec3 offset = vertices[i].position - box.min;
        const std::uint64_t cx = cellCoordinate(offset.x, cellSize, gx);
        const std::uint64_t cy = cellCoordinate(offset.y, cellSize, gy);
        const std::uint64_t cz = cellCoordinate(offset.z, cellSize, gz);
        const std::uint64_t key = (((((cx << 21) ^ cy) << 19) ^ cz) << 3) ^ normalClass(vertices[i].normal);
        const auto [slot, added] = clusterOfKey.try_emplace(key, static_cast<std::uint32_t>(sums.size()));
        if (added) {
            sums.emplace_back(0.0f);
            counts.push_back(0);
        }
        const std::uint32_t cluster = slot->second;
        clusterOfVertex[i] = cluster;
        sums[cluster] += vertices[i].position;
        ++counts[cluster];
    }

    const std::size_t clusterCount = sums.size();
    std::vector<glm::vec3> centroids(clusterCount);
    for (std::size_t c = 0; c < clusterCount; ++c) {
        centroids[c] = sums[c] / static_cast<float>(counts[c]);
    }
    constexpr std::uint32_t kNone = ~std::uint32_t{0};
    std::vector<std::uint32_t> best(clusterCount, kNone);
    std::vector<float> bestDistance(clusterCount, 0.0f);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const std::uint32_t cluster = clusterOfVertex[i];
        const glm::vec3 d = vertices[i].position - centroids[cluster];
        const float distance = glm::dot(d, d);
        if (best[cluster] == kNone || distance < bestDistance[cluster]) {
            best[cluster] = static_cast<std::uint32_t>(i);
            bestDistance[cluster] = distance;
        }
    }

    std::vector<std::uint32_t> representative(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        representative[i] = best[clusterOfVertex[i]];
    }
    return representative;
}

} // namespace

std::vector<std::uint32_t> simplifyByClustering(const MeshData& mesh, float cellFraction)
{
    const std::vector<std::uint32_t>& indices = mesh.indices;
    if (indices.size() < 3 || mesh.vertices.empty() || !(cellFraction > 0.0f)) {
        return indices;
    }
    const Aabb box = computeBounds(mesh.vertices);
    const glm::vec3 extent = box.max - box.min;
    const float diagonal = glm::length(extent);
    if (!(diagonal > 0.0f)) {
        return indices;
    }
    if (!indicesInRange(indices, mesh.vertices.size())) {
        return indices;
    }

    const std::vector<std::uint32_t> representative =
        clusterRepresentatives(mesh.vertices, box, clampedCellSize(extent, diagonal * cellFraction));

    std::vector<std::uint32_t> result;
    result.reserve(indices.size());
    std::unordered_set<Triangle, TriangleHash> seen;
    seen.reserve(indices.size() / 3);
    for (std::size_t k = 0; k + 2 < indices.size(); k += 3) {
        const std::uint32_t r0 = representative[indices[k]];
        const std::uint32_t r1 = representative[indices[k + 1]];
        const std::uint32_t r2 = representative[indices[k + 2]];
        if (r0 == r1 || r1 == r2 || r0 == r2) {
            continue;
        }
        if (!seen.insert(canonical(r0, r1, r2)).second) {
            continue;
        }
        result.insert(result.end(), {r0, r1, r2});
    }
    return result;
}

std::vector<MeshLod> buildLods(const MeshData& mesh, std::int32_t maxLevels, std::size_t minTriangles)
{
    std::vector<MeshLod> levels;
    const std::size_t sourceTriangles = mesh.indices.size() / 3;
    if (sourceTriangles < minTriangles) {
        return levels;
    }

    // Each attempt coarsens the grid; an attempt becomes a level only when it
    // removes at least 40 % of the previous level's triangles, so levels are
    // clearly distinct and worth an index buffer of their own.
    constexpr int kAttempts = 12;
    constexpr std::size_t kSmallestLevel = 8;
    std::size_t previous = sourceTriangles;
    float fraction = 1.0f / 128.0f;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (std::cmp_greater_equal(levels.size(), maxLevels)) {
            break;
        }
        std::vector<std::uint32_t> indices = simplifyByClustering(mesh, fraction);
        const std::size_t triangles = indices.size() / 3;
        if (triangles < kSmallestLevel) {
            break;
        }
        if (static_cast<double>(triangles) <= 0.6 * static_cast<double>(previous)) {
            levels.push_back(MeshLod{std::move(indices), fraction});
            previous = triangles;
        }
        fraction *= 1.6f;
    }
    return levels;
}

} // namespace orvane
