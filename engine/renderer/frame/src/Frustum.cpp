/*
 * Takes clip planes out of a view-projection matrix and tests axis-aligned boxes against them. The
 * normals point inwards, so a box is rejected once it lies wholly behind one plane; a box near a
 * corner may pass though it is outside.
 */
#include <orvane/frame/Frustum.h>

#include <cmath>

#include <glm/geometric.hpp>

namespace orvane::render {

Frustum Frustum::fromViewProjection(const glm::mat4& m)
{
    // m[column][row]
    const auto row = [&m](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    const glm::vec4 r0 = row(0);
    const glm::vec4 r1 = row(1);
    const glm::vec4 r2 = row(2);
    const glm::vec4 r3 = row(3);

    Frustum frustum;
    // In clip space these mean x >= -w, x <= w, y >= -w, y <= w and z <= w. The lower end of z has
    // no plane.
    frustum.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 - r2};
    for (glm::vec4& plane : frustum.planes) {
        const float length = glm::length(glm::vec3(plane));
        if (length > 0.0f) {
            plane /= length;
        }
    }
    return frustum;
}

bool Frustum::intersectsAabb(const glm::vec3& centre, const glm::vec3& halfExtents) const
{
    for (const glm::vec4& plane : planes) {
        const glm::vec3 normal(plane);
        // Furthest the box extends from its centre along the normal.
        const float reach = std::abs(normal.x) * halfExtents.x + std::abs(normal.y) * halfExtents.y +
                            std::abs(normal.z) * halfExtents.z;
        if (glm::dot(normal, centre) + plane.w < -reach) {
            return false;
        }
    }
    return true;
}

} // namespace orvane::render
