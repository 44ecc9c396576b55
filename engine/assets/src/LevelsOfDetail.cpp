#include <orvane/assets/MeshLod.h>

#include <utility>

namespace orvane {

std::vector<MeshLod> buildLods(const MeshData& mesh, std::int32_t maxLevels,
                               std::size_t minTriangles)
{
    std::vector<MeshLod> levels;
    const std::size_t sourceTriangles = mesh.indices.size() / 3;
    if (sourceTriangles < minTriangles) {
        return levels;
    }

    // Each attempt coarsens the grid; an attempt becomes a level only when it
    // removes at least 40 % of the previous level's triangles, so levels are
    // clearly distinct and worth an index buffer of their own.
    constexpr int attempts = 12;
    constexpr std::size_t smallestLevel = 8;
    std::size_t previous = sourceTriangles;
    float fraction = 1.0f / 128.0f;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (std::cmp_greater_equal(levels.size(), maxLevels)) {
            break;
        }
        std::vector<std::uint32_t> indices = simplifyByClustering(mesh, fraction);
        const std::size_t triangles = indices.size() / 3;
        if (triangles < smallestLevel) {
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
