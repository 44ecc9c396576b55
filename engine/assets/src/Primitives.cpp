/*
 * Builds a cube, UV sphere, plane and cylinder as indexed triangle lists centred on the origin,
 * with Y up. Each builder appends vertices through makeVertex, adds indices that refer to them by
 * position in the vertex array, and computes the bounds last, once all positions exist. Triangles
 * run counter-clockwise seen from the side their normal points to, so changing a vertex order or
 * an axis sign means changing the index order with it. Segment, ring and subdivision counts are
 * clamped before use; sizes are taken as given.
 */
#include <orvane/assets/Primitives.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <orvane/core/MathUtils.h>

namespace orvane {
namespace {

Vertex makeVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv)
{
    Vertex vertex;
    vertex.position = position;
    vertex.normal = normal;
    vertex.uv = uv;
    return vertex;
}

struct CubeFace {
    glm::vec3 normal;
    glm::vec3 u; // texture u runs along this axis
    glm::vec3 v; // "up" on the face; texture v runs against it
};

// In each row u cross v equals the normal, which lets makeCube use one index pattern for all six
// faces. For the first row, (0, 0, -1) cross (0, 1, 0) gives (1, 0, 0).
constexpr CubeFace kCubeFaces[] = {
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
};

// Adds a triangle fan: a centre vertex, then segments + 1 rim vertices. The rim is separate from
// the cylinder's wall vertices because the cap needs a flat normal. The angle is divided by
// segments, so it must not be zero; makeCylinder clamps it first.
void appendCap(MeshData& mesh, float radius, float y, float normalY, std::uint32_t segments)
{
    const auto centre = static_cast<std::uint32_t>(mesh.vertices.size());
    const glm::vec3 normal(0.0f, normalY, 0.0f);
    mesh.vertices.push_back(makeVertex({0.0f, y, 0.0f}, normal, {0.5f, 0.5f}));
    for (std::uint32_t i = 0; i <= segments; ++i) {
        const float theta = static_cast<float>(i) / static_cast<float>(segments) * 2.0f * kPi;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        // Negating s here matches the negated sine in makeCylinder, so the rim meets the wall.
        mesh.vertices.push_back(makeVertex({c * radius, y, -s * radius}, normal, {c * 0.5f + 0.5f, s * 0.5f + 0.5f}));
    }
    const bool top = normalY > 0.0f;
    for (std::uint32_t k = 0; k < segments; ++k) {
        const std::uint32_t a = centre + 1 + k;
        const std::uint32_t b = centre + 2 + k;
        // Rising theta runs counter-clockwise seen from above, so the bottom cap swaps a and b to
        // face down.
        mesh.indices.insert(mesh.indices.end(), {centre, top ? a : b, top ? b : a});
    }
}

} // namespace

MeshData makeCube(float size)
{
    const float h = size / 2.0f;
    MeshData mesh;
    // Faces share no vertices, since each corner needs a different normal per face: 6 x 4 = 24
    // vertices and 6 x 6 = 36 indices.
    mesh.vertices.reserve(24);
    mesh.indices.reserve(36);
    for (const CubeFace& face : kCubeFaces) {
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        const glm::vec3 centre = h * face.normal;
        const glm::vec3 u = h * face.u;
        const glm::vec3 v = h * face.v;
        mesh.vertices.push_back(makeVertex(centre - u - v, face.normal, {0.0f, 1.0f}));
        mesh.vertices.push_back(makeVertex(centre + u - v, face.normal, {1.0f, 1.0f}));
        mesh.vertices.push_back(makeVertex(centre + u + v, face.normal, {1.0f, 0.0f}));
        mesh.vertices.push_back(makeVertex(centre - u + v, face.normal, {0.0f, 0.0f}));
        mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh.bounds = computeBounds(mesh.vertices);
    return mesh;
}

// Rings run from the +Y pole at v = 0 to the -Y pole at v = 1. Each ring holds segments + 1
// vertices, the last repeating the first position with u = 1 to close the texture seam.
MeshData makeUvSphere(float radius, std::uint32_t segments, std::uint32_t rings)
{
    segments = std::clamp<std::uint32_t>(segments, 3, kMaxSphereSegments);
    rings = std::clamp<std::uint32_t>(rings, 2, kMaxSphereRings);
    MeshData mesh;
    mesh.vertices.reserve((std::size_t{rings} + 1) * (std::size_t{segments} + 1));

    for (std::uint32_t i = 0; i <= rings; ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(rings);
        const float phi = v * kPi;
        for (std::uint32_t j = 0; j <= segments; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(segments);
            const float theta = u * 2.0f * kPi;
            const glm::vec3 normal(std::cos(theta) * std::sin(phi), std::cos(phi), -std::sin(theta) * std::sin(phi));
            mesh.vertices.push_back(makeVertex(radius * normal, normal, {u, v}));
        }
    }

    // The first and last bands are fans around the poles: their other triangle
    // would be degenerate, so it is left out.
    const std::uint32_t stride = segments + 1;
    for (std::uint32_t i = 0; i < rings; ++i) {
        for (std::uint32_t j = 0; j < segments; ++j) {
            const std::uint32_t a = i * stride + j;
            // In band 0, a and a + 1 both lie on the pole. With 48 segments and 24 rings, 2 x 48 x
            // 23 = 2208 triangles remain.
            if (i != 0) {
                mesh.indices.insert(mesh.indices.end(), {a, a + stride, a + 1});
            }
            if (i != rings - 1) {
                mesh.indices.insert(mesh.indices.end(), {a + 1, a + stride, a + stride + 1});
            }
        }
    }
    mesh.bounds = computeBounds(mesh.vertices);
    return mesh;
}

MeshData makePlane(float size, std::uint32_t subdivisions)
{
    const std::uint32_t n = std::clamp<std::uint32_t>(subdivisions, 1, kMaxPlaneSubdivisions);
    const std::uint32_t stride = n + 1;
    MeshData mesh;
    mesh.vertices.reserve(std::size_t{stride} * stride);
    for (std::uint32_t i = 0; i <= n; ++i) {
        for (std::uint32_t j = 0; j <= n; ++j) {
            const float x = static_cast<float>(j) / static_cast<float>(n) * size;
            const float z = static_cast<float>(i) / static_cast<float>(n) * size;
            // The uv is the distance from the corner, not a 0 to 1 fraction: a plane of size 10
            // has uv from 0 to 10, whatever the subdivisions.
            mesh.vertices.push_back(makeVertex({x - size / 2.0f, 0.0f, z - size / 2.0f}, {0.0f, 1.0f, 0.0f}, {x, z}));
        }
    }
    mesh.indices.reserve(std::size_t{n} * n * 6);
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = 0; j < n; ++j) {
            const std::uint32_t a = i * stride + j;
            mesh.indices.insert(mesh.indices.end(), {a, a + stride, a + 1, a + 1, a + stride, a + stride + 1});
        }
    }
    mesh.bounds = computeBounds(mesh.vertices);
    return mesh;
}

MeshData makeCylinder(float radius, float height, std::uint32_t segments)
{
    segments = std::clamp<std::uint32_t>(segments, 3, kMaxCylinderSegments);
    const float h = height / 2.0f;
    MeshData mesh;
    // The wall takes 2 x (segments + 1) vertices and each cap segments + 2, hence 4 x segments +
    // 6.
    mesh.vertices.reserve(std::size_t{segments} * 4 + 6);
    mesh.indices.reserve(std::size_t{segments} * 12);

    // Side: a top and a bottom vertex per column; the last column repeats the
    // first at u = 1 so the texture does not wrap backwards across the seam.
    for (std::uint32_t i = 0; i <= segments; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(segments);
        const float theta = u * 2.0f * kPi;
        const float c = std::cos(theta);
        const float s = -std::sin(theta);
        const glm::vec3 normal(c, 0.0f, s);
        mesh.vertices.push_back(makeVertex({c * radius, h, s * radius}, normal, {u, 0.0f}));
        mesh.vertices.push_back(makeVertex({c * radius, -h, s * radius}, normal, {u, 1.0f}));
    }
    for (std::uint32_t k = 0; k < segments; ++k) {
        const std::uint32_t top = 2 * k;
        // Even indices are top vertices and odd ones bottom; column 0 gives 0, 1, 3 and 0, 3, 2.
        mesh.indices.insert(mesh.indices.end(), {top, top + 1, top + 3, top, top + 3, top + 2});
    }

    appendCap(mesh, radius, h, 1.0f, segments);
    appendCap(mesh, radius, -h, -1.0f, segments);
    mesh.bounds = computeBounds(mesh.vertices);
    return mesh;
}

} // namespace orvane
