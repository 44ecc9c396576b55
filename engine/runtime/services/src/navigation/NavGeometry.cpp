/*
 * Gathers a scene's terrain and unmoving colliders into one list of world-space triangles. Terrain
 * goes in first, then each solid collider as a box or a mesh of rings. The append functions add to
 * the shared arrays without minding which way triangles face, and faceOutwards() then turns those
 * of the collider just added. Indices count from the start of the whole position array, so each
 * shape offsets its own by the number of positions before it.
 */
#include "navigation/NavGeometry.h"

#include <array>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <orvane/core/MathUtils.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/TerrainGeometry.h>
#include <orvane/scene/WorldComponents.h>

namespace orvane {

namespace {

// Ring j lies at the angle j * pi / 6, so rings 0 to 6 reach from pole to pole. This count, the
// divisor 6 and the capsule's split after ring 3 in appendRound() have to change together.
constexpr int kRings = 7;
constexpr int kRingPoints = 10;

// Triggers do not block movement, and a body with any motion but Static may not stay where it is
// now. A collider without a body counts as static.
bool isStaticCollider(const Registry& registry, Entity entity, const ColliderComponent& collider)
{
    if (collider.isTrigger) {
        return false;
    }
    const RigidBodyComponent* body = registry.tryGet<RigidBodyComponent>(entity);
    return body == nullptr || body->motion == BodyMotion::Static;
}

glm::vec3 transformPoint(const glm::mat4& world, const glm::vec3& local)
{
    return glm::vec3(world * glm::vec4(local, 1.0f));
}

void appendBox(const ColliderComponent& collider, const glm::mat4& world, NavGeometry& out)
{
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    const glm::vec3 half = collider.size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5, binary
        // 101, is therefore +x, -y, +z.
        const glm::vec3 sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        out.positions.push_back(transformPoint(world, collider.offset + sign * half));
    }
    // Corners are listed in order around each face, so a cut from the first to the third gives two
    // triangles: {0, 2, 6, 4} becomes 0, 2, 6 and 0, 6, 4. The faces do not all turn the same way,
    // which faceOutwards() puts right.
    static constexpr std::array<std::array<std::uint32_t, 4>, 6> kFaces{{
        {0, 2, 6, 4},
        {1, 3, 7, 5},
        {0, 1, 5, 4},
        {2, 3, 7, 6},
        {0, 1, 3, 2},
        {4, 5, 7, 6},
    }};
    for (const auto& [a, b, c, d] : kFaces) {
        out.indices.insert(out.indices.end(), {base + a, base + b, base + c, base + a, base + c, base + d});
    }
}

// Sphere and capsule: rings from the top pole down; a capsule's upper four rings are
// lifted and its lower three lowered by half its height.
void appendRound(const ColliderComponent& collider, const glm::mat4& world, NavGeometry& out)
{
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    const bool capsule = collider.shape == ColliderShape::Capsule;
    for (int j = 0; j < kRings; ++j) {
        const float phi = static_cast<float>(j) * kPi / 6.0f;
        // Ring 3 is the equator. In a capsule it moves up and ring 4 moves down, so the band
        // between them stretches into the long side. With radius 0.5 and height 2, ring 3 lies at
        // y = 1 and ring 4 at -0.25 - 1 = -1.25. The height thus leaves out the round ends.
        const float shift = capsule ? (j <= 3 ? collider.height * 0.5f : -collider.height * 0.5f) : 0.0f;
        for (int k = 0; k < kRingPoints; ++k) {
            const float theta = 2.0f * kPi * static_cast<float>(k) / kRingPoints;
            const glm::vec3 local(std::cos(theta) * std::sin(phi) * collider.radius,
                                  std::cos(phi) * collider.radius + shift,
                                  std::sin(theta) * std::sin(phi) * collider.radius);
            out.positions.push_back(transformPoint(world, collider.offset + local));
        }
    }
    // The modulo closes the ring: point 10 is point 0 again.
    const auto at = [base](int j, int k) {
        return base + static_cast<std::uint32_t>(j * kRingPoints + k % kRingPoints);
    };
    // Joins each ring to the next with two triangles per step. The points of a pole ring all but
    // coincide, so half the triangles in the first and last bands have practically no area.
    for (int j = 0; j + 1 < kRings; ++j) {
        for (int k = 0; k < kRingPoints; ++k) {
            out.indices.insert(out.indices.end(),
                               {at(j, k), at(j, k + 1), at(j + 1, k), at(j, k + 1), at(j + 1, k + 1), at(j + 1, k)});
        }
    }
}

// Turns each of the collider's triangles (from index `first` on) away from its centre.
void faceOutwards(NavGeometry& geometry, std::size_t first, const glm::vec3& centre)
{
    for (std::size_t t = first; t + 2 < geometry.indices.size(); t += 3) {
        const glm::vec3& a = geometry.positions[geometry.indices[t]];
        const glm::vec3& b = geometry.positions[geometry.indices[t + 1]];
        const glm::vec3& c = geometry.positions[geometry.indices[t + 2]];
        const glm::vec3 centroid = (a + b + c) / 3.0f;
        // A negative product means the normal points towards the centre, and swapping two corners
        // reverses it. This works because boxes, spheres and capsules are convex around their
        // centre. It also corrects shapes mirrored by a negative scale.
        if (glm::dot(glm::cross(b - a, c - a), centroid - centre) < 0.0f) {
            std::swap(geometry.indices[t + 1], geometry.indices[t + 2]);
        }
    }
}

} // namespace

NavGeometry collectNavGeometry(const Scene& scene, const std::filesystem::path& projectRoot)
{
    NavGeometry geometry;
    const Registry& registry = scene.registry();
    for (const Entity entity : registry.view<TerrainComponent>()) {
        const glm::mat4 world = scene.worldMatrix(entity);
        // A matrix with NaN or infinity would spread to all of the entity's points, so such
        // terrain is left out, as such colliders are below.
        if (isFinite(world)) {
            const auto data = terrainData(registry.get<TerrainComponent>(entity), projectRoot);
            terrainTriangles(*data, world, geometry.positions, geometry.indices);
        }
    }
    for (const Entity entity : registry.view<ColliderComponent>()) {
        const ColliderComponent& collider = registry.get<ColliderComponent>(entity);
        const glm::mat4 world = scene.worldMatrix(entity);
        if (!isStaticCollider(registry, entity, collider) || !isFinite(world)) {
            continue;
        }
        // Noted before the shape is added, so that only this collider's triangles are compared
        // with its centre.
        const std::size_t first = geometry.indices.size();
        if (collider.shape == ColliderShape::Sphere || collider.shape == ColliderShape::Capsule) {
            appendRound(collider, world, geometry);
        } else {
            // Any shape other than a sphere or capsule goes in as a box of the collider's size.
            appendBox(collider, world, geometry);
        }
        // The centre takes the same offset and matrix as the points, so the comparison also holds
        // for rotated and scaled colliders.
        faceOutwards(geometry, first, transformPoint(world, collider.offset));
    }
    return geometry;
}

} // namespace orvane
