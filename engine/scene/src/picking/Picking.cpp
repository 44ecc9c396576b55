/*
 * Finds the entity a ray meets first, testing the bounding boxes of mesh renderers and not their
 * triangles. A point in normalized device coordinates becomes a world ray, which is taken into
 * each visible entity's local space and tested against its box there. Hits are compared by world
 * distance and the nearest wins. A renderer whose bounds are not available, such as one with an
 * asset that is not ready, cannot be picked.
 */
#include <orvane/scene/Picking.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include <orvane/assets/AssetLibrary.h>
#include <orvane/assets/ImportedModel.h>
#include <orvane/assets/Primitives.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane {
namespace {

constexpr float kFarthest = std::numeric_limits<float>::max();
constexpr float kParallel = 1e-8f;
// In local units, so an entity scaled by 10 gets a margin of 0.01 in the world. It gives flat
// meshes some thickness to hit.
constexpr float kPickMargin = 0.001f;
constexpr float kMinLocalDirection = 1e-12f;
// Reverse-Z depths: 1 on the near plane, 0.001 a thousand near distances away.
constexpr float kNearDepth = 1.0f;
// Not 0, because with an infinite far plane depth 0 unprojects to w = 0, which is no finite point.
constexpr float kFarDepth = 0.001f;
// Covers the enumeration values 0 to 3; a primitive with a higher value has no box and cannot be
// picked.
constexpr std::size_t kPrimitiveCount = 4;

const std::array<Aabb, kPrimitiveCount>& primitiveBounds()
{
    // Built on the first call and then kept, so the primitives are not generated again for each
    // pick.
    static const std::array<Aabb, kPrimitiveCount> table = [] {
        std::array<Aabb, kPrimitiveCount> bounds;
        for (std::size_t i = 0; i < kPrimitiveCount; ++i) {
            bounds[i] = makePrimitive(static_cast<MeshPrimitive>(i)).bounds;
        }
        return bounds;
    }();
    return table;
}

// Values come from files and editors; one outside the enumeration must not index the table.
std::optional<Aabb> primitiveBox(MeshPrimitive primitive)
{
    // Going through an unsigned type turns -1 into 4294967295, so the one comparison refuses
    // negative values as well.
    const auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(primitive));
    if (index >= kPrimitiveCount) {
        return std::nullopt;
    }
    return primitiveBounds()[index];
}

std::optional<Aabb> rendererBounds(const MeshRendererComponent& renderer, AssetLibrary* assets)
{
    if (renderer.meshAsset.empty()) {
        return primitiveBox(renderer.mesh);
    }
    if (assets == nullptr) {
        return std::nullopt;
    }
    const AssetRequest<ImportedMesh> request = assets->requestMesh(renderer.meshAsset);
    if (request.status != AssetRequest<ImportedMesh>::Status::Ready || request.value == nullptr) {
        return std::nullopt;
    }
    return request.value->data.bounds;
}

glm::vec3 unproject(const glm::mat4& inverseViewProjection, glm::vec2 ndc, float depth)
{
    const glm::vec4 point = inverseViewProjection * glm::vec4(ndc, depth, 1.0f);
    return glm::vec3(point) / point.w;
}

} // namespace

Ray rayFromNdc(const CameraView& view, glm::vec2 ndc)
{
    const glm::mat4 inverse = glm::inverse(view.projection * view.view);
    const glm::vec3 nearPoint = unproject(inverse, ndc, kNearDepth);
    const glm::vec3 farPoint = unproject(inverse, ndc, kFarDepth);
    // The ray starts on the near plane, not at the eye, so distances along it count from there.
    return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

// Narrows the range [tMin, tMax] by the box's extent on each axis; an empty range is a miss. From
// z = 5 along -z, a box from -0.5 to 0.5 gives t1 = 5.5 and t2 = 4.5, so the ray enters at 4.5.
std::optional<float> intersectRayAabb(const Ray& ray, const Aabb& box)
{
    // Starting at 0 rejects boxes behind the origin, and makes an origin inside the box a hit at
    // 0.
    float tMin = 0.0f;
    float tMax = kFarthest;
    for (int axis = 0; axis < 3; ++axis) {
        const float origin = ray.origin[axis];
        const float direction = ray.direction[axis];
        // A ray parallel to this pair of faces never crosses them, and dividing could give
        // infinity or NaN; it misses unless its origin lies between them.
        if (std::abs(direction) < kParallel) {
            if (origin < box.min[axis] || origin > box.max[axis]) {
                return std::nullopt;
            }
            continue;
        }
        const float t1 = (box.min[axis] - origin) / direction;
        const float t2 = (box.max[axis] - origin) / direction;
        // A negative direction swaps the near and far faces, hence the min and max.
        tMin = std::max(tMin, std::min(t1, t2));
        tMax = std::min(tMax, std::max(t1, t2));
        if (tMin > tMax) {
            return std::nullopt;
        }
    }
    return tMin;
}

std::optional<Aabb> localBounds(const Scene& scene, Entity entity, AssetLibrary* assets)
{
    const auto* renderer = scene.registry().tryGet<MeshRendererComponent>(entity);
    if (renderer == nullptr) {
        return std::nullopt;
    }
    return rendererBounds(*renderer, assets);
}

Entity pickEntity(const Scene& scene, const Ray& ray, AssetLibrary* assets)
{
    float bestDistance = kFarthest;
    Entity best = nullEntity;
    scene.registry().view<MeshRendererComponent, WorldTransformComponent>().each(
        [&](Entity entity, const MeshRendererComponent& renderer, const WorldTransformComponent& world) {
            if (!renderer.visible) {
                return;
            }
            const glm::mat4 toLocal = glm::inverse(world.matrix);
            // The 1 applies the translation to the origin; the 0 keeps it out of the direction.
            Ray local{glm::vec3(toLocal * glm::vec4(ray.origin, 1.0f)),
                      glm::vec3(toLocal * glm::vec4(ray.direction, 0.0f))};
            const float length = glm::length(local.direction);
            // Also catches a matrix that had no inverse (scaled by 0): its numbers are not finite.
            if (!(length >= kMinLocalDirection) || !std::isfinite(length)) {
                return;
            }
            // Unit length again, so that kParallel measures the angle to the faces and not the
            // entity's scale.
            local.direction /= length;

            std::optional<Aabb> box = rendererBounds(renderer, assets);
            if (!box) {
                return;
            }
            box->min -= kPickMargin;
            box->max += kPickMargin;
            const std::optional<float> t = intersectRayAabb(local, *box);
            if (!t) {
                return;
            }
            // The local t cannot be compared between entities of different scale: t = 3 under a
            // uniform scale of 2 is 6 in the world. The hit point is therefore taken back to world
            // space and measured there.
            const glm::vec3 hit = glm::vec3(world.matrix * glm::vec4(local.origin + local.direction * *t, 1.0f));
            const float distance = glm::length(hit - ray.origin);
            // At equal distance the entity visited first stays.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = entity;
            }
        });
    return best;
}

} // namespace orvane
