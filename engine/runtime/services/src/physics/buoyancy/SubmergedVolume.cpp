#include "physics/buoyancy/SubmergedVolume.h"

#include <array>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <orvane/core/MathUtils.h>

#include "physics/BulletMath.h"

namespace orvane::physics {
namespace {

constexpr int kCapsuleSegments = 24; // around the axis
constexpr int kCapsuleRings = 6;     // per half sphere

using Triangle = std::array<glm::vec3, 3>;

// Sums of signed tetrahedra (apex on the plane) and their volume-weighted centres.
struct Accumulator {
    glm::vec3 apex{0.0f};
    float volume = 0.0f;
    glm::vec3 moment{0.0f};

    void add(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
    {
        const float v = glm::dot(a - apex, glm::cross(b - apex, c - apex)) / 6.0f;
        volume += v;
        moment += v * (a + b + c + apex) / 4.0f;
    }
};

// Adds the part of the triangle below the plane (distance <= 0), keeping its winding.
void addClipped(Accumulator& below, const Triangle& t, const glm::vec3& up)
{
    std::array<float, 3> d{};
    int under = 0;
    for (int i = 0; i < 3; ++i) {
        d[i] = glm::dot(up, t[i] - below.apex);
        under += d[i] <= 0.0f ? 1 : 0;
    }
    if (under == 0) {
        return;
    }
    if (under == 3) {
        below.add(t[0], t[1], t[2]);
        return;
    }
    // Turn the triangle so its odd vertex (alone on its side) comes first.
    int odd = 0;
    for (int i = 0; i < 3; ++i) {
        if ((d[i] <= 0.0f) != (d[(i + 1) % 3] <= 0.0f) && (d[i] <= 0.0f) != (d[(i + 2) % 3] <= 0.0f)) {
            odd = i;
        }
    }
    const glm::vec3& a = t[odd];
    const glm::vec3& b = t[(odd + 1) % 3];
    const glm::vec3& c = t[(odd + 2) % 3];
    const float da = d[odd];
    const float db = d[(odd + 1) % 3];
    const float dc = d[(odd + 2) % 3];
    const glm::vec3 ab = a + (b - a) * (da / (da - db));
    const glm::vec3 ac = a + (c - a) * (da / (da - dc));
    if (da <= 0.0f) {
        below.add(a, ab, ac); // only the odd vertex is under water
    } else {
        below.add(ab, b, c);
        below.add(ab, c, ac);
    }
}

void boxTriangles(const glm::vec3& h, std::vector<Triangle>& out)
{
    const auto corner = [&](int i) { return glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z); };
    // Faces as corner quads, counter-clockwise seen from outside.
    constexpr std::array<std::array<int, 4>, 6> kFaces{{
        {0, 4, 6, 2},
        {1, 3, 7, 5}, // -x, +x
        {0, 1, 5, 4},
        {2, 6, 7, 3}, // -y, +y
        {0, 2, 3, 1},
        {4, 5, 7, 6}, // -z, +z
    }};
    for (const auto& face : kFaces) {
        out.push_back({corner(face[0]), corner(face[1]), corner(face[2])});
        out.push_back({corner(face[0]), corner(face[2]), corner(face[3])});
    }
}

// Rings from the top pole to the bottom pole; the two equator rings, one at each end
// of the cylinder, make its side.
void capsuleTriangles(float radius, float halfHeight, std::vector<Triangle>& out)
{
    std::vector<std::array<glm::vec3, kCapsuleSegments>> rings;
    for (int k = 0; k <= 2 * kCapsuleRings; ++k) {
        const float theta = kPi * static_cast<float>(k) / static_cast<float>(2 * kCapsuleRings);
        for (const float end : {halfHeight, -halfHeight}) {
            if ((end > 0.0f && k > kCapsuleRings) || (end < 0.0f && k < kCapsuleRings)) {
                continue;
            }
            auto& ring = rings.emplace_back();
            for (int j = 0; j < kCapsuleSegments; ++j) {
                const float phi = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(kCapsuleSegments);
                ring[j] = {radius * std::sin(theta) * std::cos(phi), end + radius * std::cos(theta),
                           radius * std::sin(theta) * std::sin(phi)};
            }
        }
    }
    for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
        for (int j = 0; j < kCapsuleSegments; ++j) {
            const int next = (j + 1) % kCapsuleSegments;
            out.push_back({rings[i][j], rings[i][next], rings[i + 1][next]});
            out.push_back({rings[i][j], rings[i + 1][next], rings[i + 1][j]});
        }
    }
}

SubmergedVolume sphereVolume(float r, const glm::vec3& point, const glm::vec3& up)
{
    SubmergedVolume result;
    result.total = 4.0f / 3.0f * kPi * r * r * r;
    const float depth = r + glm::dot(up, point); // of the lowest point below the plane
    if (depth <= 0.0f) {
        return result;
    }
    if (depth >= 2.0f * r) {
        result.submerged = result.total;
        return result;
    }
    result.submerged = kPi * depth * depth * (3.0f * r - depth) / 3.0f;
    // A cap's centroid lies 3 (2r - h)^2 / (4 (3r - h)) from the sphere's centre.
    const float offset = 3.0f * (2.0f * r - depth) * (2.0f * r - depth) / (4.0f * (3.0f * r - depth));
    result.centre = -up * offset;
    return result;
}

} // namespace

SubmergedVolume submergedVolume(const btCollisionShape& shape, const glm::vec3& point, const glm::vec3& up)
{
    std::vector<Triangle> triangles;
    switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
        return sphereVolume(static_cast<const btSphereShape&>(shape).getRadius(), point, up);
    case BOX_SHAPE_PROXYTYPE:
        boxTriangles(toGlm(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin()), triangles);
        break;
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        capsuleTriangles(capsule.getRadius(), capsule.getHalfHeight(), triangles);
        break;
    }
    default: {
        btVector3 min;
        btVector3 max;
        shape.getAabb(btTransform::getIdentity(), min, max);
        boxTriangles(toGlm(max - min) / 2.0f, triangles);
        break;
    }
    }

    Accumulator whole;
    Accumulator below;
    whole.apex = point;
    below.apex = point;
    for (const Triangle& t : triangles) {
        whole.add(t[0], t[1], t[2]);
        addClipped(below, t, up);
    }
    // The winding decides the sign; the same one for both sums.
    const float sign = whole.volume < 0.0f ? -1.0f : 1.0f;
    SubmergedVolume result;
    result.total = sign * whole.volume;
    result.submerged = sign * below.volume;
    result.centre = result.submerged > 0.0f ? below.moment / below.volume : glm::vec3(0.0f);
    return result;
}

} // namespace orvane::physics
