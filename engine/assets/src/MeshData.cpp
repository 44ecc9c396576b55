#include <orvane/assets/MeshData.h>

#include <cmath>
#include <cstddef>
#include <limits>

#include <glm/geometric.hpp>

namespace orvane {
namespace {

// A unit vector perpendicular to n, for vertices whose texture mapping gives no
// usable direction. A zero normal has no perpendicular; +X keeps the tangent
// finite rather than filling the vertex buffer with NaN.
glm::vec3 fallbackTangent(const glm::vec3& n)
{
    const glm::vec3 axis = std::abs(n.y) < 0.99f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 t = glm::cross(axis, n);
    if (glm::dot(t, t) < 1e-12f) {
        return glm::vec3(1.0f, 0.0f, 0.0f);
    }
    return t;
}

} // namespace

void generateTangents(MeshData& mesh)
{
    std::vector<Vertex>& vertices = mesh.vertices;
    const std::vector<std::uint32_t>& indices = mesh.indices;
    const std::size_t vertexCount = vertices.size();

    std::vector<glm::vec3> tangentSums(vertexCount, glm::vec3(0.0f));
    std::vector<glm::vec3> bitangentSums(vertexCount, glm::vec3(0.0f));

    for (std::size_t k = 0; k + 2 < indices.size(); k += 3) {
        const std::uint32_t i0 = indices[k];
        const std::uint32_t i1 = indices[k + 1];
        const std::uint32_t i2 = indices[k + 2];
        // An index past the vertex array belongs to a malformed mesh; such a
        // triangle contributes nothing instead of reading out of bounds.
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) {
            continue;
        }
        const Vertex& v0 = vertices[i0];
        const Vertex& v1 = vertices[i1];
        const Vertex& v2 = vertices[i2];
        const glm::vec3 e1 = v1.position - v0.position;
        const glm::vec3 e2 = v2.position - v0.position;
        const glm::vec2 d1 = v1.uv - v0.uv;
        const glm::vec2 d2 = v2.uv - v0.uv;
        const float det = d1.x * d2.y - d2.x * d1.y;
        if (std::abs(det) < 1e-12f) {
            continue;
        }
        const float r = 1.0f / det;
        const glm::vec3 t = (e1 * d2.y - e2 * d1.y) * r;
        const glm::vec3 b = (e2 * d1.x - e1 * d2.x) * r;
        for (const std::uint32_t i : {i0, i1, i2}) {
            tangentSums[i] += t;
            bitangentSums[i] += b;
        }
    }

    for (std::size_t i = 0; i < vertexCount; ++i) {
        Vertex& vertex = vertices[i];
        const glm::vec3 n = vertex.normal;
        glm::vec3 t = tangentSums[i] - n * glm::dot(n, tangentSums[i]);
        if (glm::dot(t, t) < 1e-12f) {
            t = fallbackTangent(n);
        }
        t = glm::normalize(t);
        const float w = glm::dot(glm::cross(n, t), bitangentSums[i]) < 0.0f ? -1.0f : 1.0f;
        vertex.tangent = glm::vec4(t, w);
    }
}

Aabb computeBounds(const std::vector<Vertex>& vertices)
{
    if (vertices.empty()) {
        return Aabb{};
    }
    constexpr float kLargest = std::numeric_limits<float>::max();
    Aabb box{glm::vec3(kLargest), glm::vec3(-kLargest)};
    for (const Vertex& vertex : vertices) {
        for (int axis = 0; axis < 3; ++axis) {
            const float value = vertex.position[axis];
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
