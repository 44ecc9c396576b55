/*
 * Grows a box around the vertex positions from inverted limits, so that the first ordinary
 * coordinate replaces both; an empty list gives a default Aabb.
 */
#include <orvane/assets/MeshData.h>

#include <limits>

namespace orvane {

Aabb computeBounds(const std::vector<Vertex>& vertices)
{
    if (vertices.empty()) {
        return Aabb{};
    }
    constexpr float largest = std::numeric_limits<float>::max();
    Aabb box{glm::vec3(largest), glm::vec3(-largest)};
    for (const Vertex& vertex : vertices) {
        for (int axis = 0; axis < 3; ++axis) {
            const float value = vertex.position[axis];
            // Both comparisons are false for NaN, so such a coordinate is ignored.
            if (value < box.min[axis]) {
                box.min[axis] = value;
            }
            if (value > box.max[axis]) {
                box.max[axis] = value;
            }
        }
    }
    return box;
}

} // namespace orvane
