/*
 * Finds the distance from a point to a triangle surface without testing every triangle. The
 * constructor lists each triangle in all the grid cells its bounding box touches, packed into one
 * flat array with start offsets. A query then walks cubic shells of cells outward from the point's
 * own cell, measures the triangles it meets exactly, and stops once no farther shell can hold
 * anything nearer. That stop relies on cells being large enough for the grid to cover the whole
 * box.
 */
#include "SurfaceDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace orvane::bench {
namespace {

// Closest point on triangle abc to p, by the Voronoi regions of its features.
glm::vec3 closestOnTriangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c)
{
    const glm::vec3 ab = b - a;
    const glm::vec3 ac = c - a;
    const glm::vec3 ap = p - a;
    const float d1 = glm::dot(ab, ap);
    const float d2 = glm::dot(ac, ap);
    // Behind a along both edges, so a itself is nearest. The tests for b and c follow the same
    // pattern.
    if (d1 <= 0.0f && d2 <= 0.0f) {
        return a;
    }
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp);
    const float d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) {
        return b;
    }
    // Proportional to c's barycentric weight; zero or less puts p beyond edge ab. For a = (0,0,0),
    // b = (4,0,0), c = (0,4,0) and p = (1,-2,3), d1 is 4, d3 is -12 and vc is -128, so the result
    // lies 4 / 16 along ab, at (1,0,0).
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        return a + ab * (d1 / (d1 - d3));
    }
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp);
    const float d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) {
        return c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        return a + ac * (d2 / (d2 - d6));
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    // Corners and edges are ruled out by now, so p projects inside the triangle. Dividing by the
    // sum turns the three values into weights; a's is implied. With the triangle above and p =
    // (1,1,5), they are 128, 64 and 64, giving (1,1,0).
    const float denominator = 1.0f / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

} // namespace

SurfaceDistance::SurfaceDistance(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices,
                                 glm::vec3 lower, glm::vec3 upper)
    : vertices_(vertices),
      indices_(indices),
      lower_(lower)
{
    const std::size_t triangles = indices.size() / 3;
    // A flat mesh has no extent along one axis; the small minimum keeps the volume and the cell
    // size above zero.
    const glm::vec3 extent = glm::max(upper - lower, glm::vec3(1e-6f));
    // About two cells per triangle over the box, never smaller than the
    // average triangle so each triangle lands in a handful of cells.
    float averageSize = 0.0f;
    for (std::size_t t = 0; t < triangles; ++t) {
        const glm::vec3 a = vertices[indices[3 * t]].position;
        const glm::vec3 b = vertices[indices[3 * t + 1]].position;
        const glm::vec3 c = vertices[indices[3 * t + 2]].position;
        const glm::vec3 size = glm::max(glm::max(a, b), c) - glm::min(glm::min(a, b), c);
        averageSize += std::max({size.x, size.y, size.z});
    }
    averageSize /= static_cast<float>(std::max<std::size_t>(triangles, 1));
    const float volume = extent.x * extent.y * extent.z;
    // A 2 x 2 x 2 box with 256 triangles gives the cube root of 8 / 512, a cell of 0.25, unless
    // the average triangle is larger.
    cellSize_ =
        std::max(std::cbrt(volume / (2.0f * static_cast<float>(std::max<std::size_t>(triangles, 1)))), averageSize);
    // The upper limit bounds the memory the grid can take, whatever the triangle count.
    dims_ = glm::clamp(glm::ivec3(glm::ceil(extent / cellSize_)), glm::ivec3(1), glm::ivec3(512));
    // When the limit cut the cell count, cells must grow to span the box again: an extent of 100
    // over 512 cells needs about 0.195 each.
    cellSize_ = std::max({extent.x / static_cast<float>(dims_.x), extent.y / static_cast<float>(dims_.y),
                          extent.z / static_cast<float>(dims_.z), cellSize_});

    // Counting pass, then a fill pass into one flat array.
    const std::size_t cellCount = static_cast<std::size_t>(dims_.x) * dims_.y * dims_.z;
    // Counts go one slot ahead, so the running sum leaves each cell's start in its own slot and
    // its end in the next. Counts 2, 0, 3 become 0, 2, 2, 5.
    cellStart_.assign(cellCount + 1, 0);
    const auto forEachCell = [&](std::size_t t, auto&& visit) {
        const glm::vec3 a = vertices[indices[3 * t]].position;
        const glm::vec3 b = vertices[indices[3 * t + 1]].position;
        const glm::vec3 c = vertices[indices[3 * t + 2]].position;
        const glm::ivec3 from = cellOf(glm::min(glm::min(a, b), c));
        const glm::ivec3 to = cellOf(glm::max(glm::max(a, b), c));
        for (int z = from.z; z <= to.z; ++z) {
            for (int y = from.y; y <= to.y; ++y) {
                for (int x = from.x; x <= to.x; ++x) {
                    visit(cellIndex(x, y, z));
                }
            }
        }
    };
    for (std::size_t t = 0; t < triangles; ++t) {
        forEachCell(t, [&](std::size_t cell) { ++cellStart_[cell + 1]; });
    }
    for (std::size_t cell = 0; cell < cellCount; ++cell) {
        cellStart_[cell + 1] += cellStart_[cell];
    }
    cellTriangles_.resize(cellStart_[cellCount]);
    // Write positions that advance as cells fill up; a copy, because cellStart_ must keep the
    // starts for queries.
    std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t t = 0; t < triangles; ++t) {
        forEachCell(t, [&](std::size_t cell) { cellTriangles_[fill[cell]++] = static_cast<std::uint32_t>(t); });
    }
}

glm::ivec3 SurfaceDistance::cellOf(glm::vec3 point) const
{
    // Points outside the box are clamped to the nearest border cell, so the index is in range for
    // any finite point near the grid.
    const glm::ivec3 cell(glm::floor((point - lower_) / cellSize_));
    return glm::clamp(cell, glm::ivec3(0), dims_ - 1);
}

std::size_t SurfaceDistance::cellIndex(int x, int y, int z) const
{
    return (static_cast<std::size_t>(z) * dims_.y + y) * dims_.x + x;
}

float SurfaceDistance::distance(glm::vec3 point) const
{
    // Stays infinite when there are no triangles.
    float best = std::numeric_limits<float>::infinity();
    const glm::ivec3 centre = cellOf(point);
    // Distance from the point to its own (clamped) cell, so that shells of
    // cells around it can be bounded from below.
    const glm::vec3 cellLower = lower_ + glm::vec3(centre) * cellSize_;
    const glm::vec3 outside = glm::max(glm::max(cellLower - point, point - (cellLower + cellSize_)), glm::vec3(0.0f));
    const float offset = glm::length(outside);
    // No cell is farther than this many shells from any centre, so the whole grid can be reached.
    const int maxShell = std::max({dims_.x, dims_.y, dims_.z});
    for (int shell = 0; shell <= maxShell; ++shell) {
        // Between the point's cell and shell n lie n - 1 full cells: with cells of 0.25, shell 3
        // is at least 0.5 away. For a point outside the grid, offset is a lower bound for every
        // cell.
        const float nearestOnShell = std::max(offset, static_cast<float>(shell - 1) * cellSize_);
        if (shell > 0 && best <= nearestOnShell) {
            break; // every cell from this shell on is farther than the best hit
        }
        for (int z = centre.z - shell; z <= centre.z + shell; ++z) {
            for (int y = centre.y - shell; y <= centre.y + shell; ++y) {
                for (int x = centre.x - shell; x <= centre.x + shell; ++x) {
                    // Only the surface of the cube is visited, since smaller shells covered its
                    // inside.
                    const bool onShell = std::abs(x - centre.x) == shell || std::abs(y - centre.y) == shell ||
                                         std::abs(z - centre.z) == shell;
                    if (!onShell || x < 0 || y < 0 || z < 0 || x >= dims_.x || y >= dims_.y || z >= dims_.z) {
                        continue;
                    }
                    const std::size_t cell = cellIndex(x, y, z);
                    // A triangle spanning several cells may be measured more than once, which
                    // costs time but cannot change the minimum.
                    for (std::uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
                        const std::size_t t = cellTriangles_[k];
                        const glm::vec3 closest = closestOnTriangle(point, vertices_[indices_[3 * t]].position,
                                                                    vertices_[indices_[3 * t + 1]].position,
                                                                    vertices_[indices_[3 * t + 2]].position);
                        best = std::min(best, glm::length(closest - point));
                    }
                }
            }
        }
    }
    return best;
}

} // namespace orvane::bench
