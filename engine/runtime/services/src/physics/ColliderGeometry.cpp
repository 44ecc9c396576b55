/*
 * Derives physics shape sizes from collider and character components, clamping them so that no
 * shape collapses to nothing. Colliders also take in the entity's world scale, while a character's
 * capsule ignores it.
 */
#include <orvane/runtime/ColliderGeometry.h>

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

namespace orvane {
namespace {

constexpr float kMinExtent = 0.001f;
constexpr float kMaxConvexRadius = 0.05f;
constexpr float kMinCharacterRadius = 0.05f;
constexpr float kMaxCharacterSlope = 89.0f;

float atLeastMin(float value)
{
    return std::max(kMinExtent, value);
}

} // namespace

bool isKnownShape(ColliderShape shape)
{
    switch (shape) {
    case ColliderShape::Box:
    case ColliderShape::Sphere:
    case ColliderShape::Capsule:
        return true;
    }
    return false;
}

ColliderGeometry colliderGeometry(const ColliderComponent& collider, const glm::vec3& worldScale)
{
    // A mirrored, negative scale must not produce negative sizes.
    const glm::vec3 s = glm::abs(worldScale);
    ColliderGeometry geometry;
    // A value outside the enumerators is treated as a box.
    geometry.shape = isKnownShape(collider.shape) ? collider.shape : ColliderShape::Box;
    geometry.offset = collider.offset * s;

    switch (geometry.shape) {
    case ColliderShape::Sphere:
        geometry.radius = atLeastMin(collider.radius * std::max({s.x, s.y, s.z}));
        break;
    case ColliderShape::Capsule: // upright along the entity's y axis
        geometry.radius = atLeastMin(collider.radius * std::max(s.x, s.z));
        geometry.halfHeight = atLeastMin(s.y * collider.height / 2.0f);
        break;
    case ColliderShape::Box:
        geometry.halfExtents = {atLeastMin(s.x * collider.size.x / 2.0f), atLeastMin(s.y * collider.size.y / 2.0f),
                                atLeastMin(s.z * collider.size.z / 2.0f)};
        // Rounding never exceeds half the smallest half extent: a box 0.04 thick has a half extent
        // of 0.02 and gets 0.01 instead of 0.05.
        geometry.convexRadius =
            std::min(kMaxConvexRadius,
                     std::min({geometry.halfExtents.x, geometry.halfExtents.y, geometry.halfExtents.z}) / 2.0f);
        break;
    }
    return geometry;
}

CharacterCapsule characterCapsule(const CharacterControllerComponent& controller)
{
    CharacterCapsule capsule;
    capsule.radius = std::max(kMinCharacterRadius, controller.radius);
    // Keeps the height above two radii so a straight middle part remains: radius 0.5 with height
    // 0.8 becomes 1.01.
    capsule.height = std::max(controller.height, 2.0f * capsule.radius + 0.01f);
    capsule.maxSlopeDegrees = std::clamp(controller.maxSlope, 0.0f, kMaxCharacterSlope);
    return capsule;
}

} // namespace orvane
