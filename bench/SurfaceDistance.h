#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include <orvane/assets/Vertex.h>

namespace orvane::bench {

// Distance from points to a triangle surface, answered through a uniform grid
// of the triangles so that a query looks at a few cells instead of every
// triangle.
class SurfaceDistance {
public:
    // The grid spans `lower` .. `upper`; queries outside it still work, they
    // just start from the nearest border cell.
    SurfaceDistance(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices, glm::vec3 lower,
                    glm::vec3 upper);

    // Distance to the closest point of any triangle; infinity without triangles.
    float distance(glm::vec3 point) const;

private:
    glm::ivec3 cellOf(glm::vec3 point) const;
    std::size_t cellIndex(int x, int y, int z) const;

    const std::vector<Vertex>& vertices_;
    const std::vector<std::uint32_t>& indices_;
    glm::vec3 lower_;
    float cellSize_ = 1.0f;
    glm::ivec3 dims_{1, 1, 1};
    std::vector<std::uint32_t> cellStart_; // offsets into cellTriangles_, one past per cell
    std::vector<std::uint32_t> cellTriangles_;
};

} // namespace orvane::bench
