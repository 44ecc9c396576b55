#pragma once

// Poses between scene transforms and physics bodies: splitting a world matrix into
// position, rotation and scale, and writing a simulated world pose back into an
// entity's local transform.

#include <optional>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <orvane/scene/Entity.h>

namespace orvane {
class Scene;
struct TransformComponent;
} // namespace orvane

namespace orvane::physics {

struct Pose {
    glm::vec3 position{0.0f, 0.0f, 0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f, 1.0f, 1.0f};
};

// Translation column, the lengths of the three axis columns as scale, and the
// rotation of the normalised axes (identity when that degenerates).
Pose decomposeTransform(const glm::mat4& matrix);

bool isFinite(const glm::mat4& matrix);

// Writes world position and rotation into the entity's transform, taken into the
// parent's space when a parent world matrix is given. The scale stays.
void writeWorldPose(TransformComponent& transform, const glm::vec3& position, const glm::quat& rotation,
                    const std::optional<glm::mat4>& parentWorld);

} // namespace orvane::physics
