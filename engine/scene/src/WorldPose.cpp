/*
 * Splits a world matrix into position, rotation and scale, and turns a wanted world pose back into
 * the parent-relative values a transform holds. parentWorldMatrix supplies the optional matrix
 * that setWorldPose takes: no value means the entity has no parent, and the world values are then
 * stored unconverted.
 */
#include <orvane/scene/WorldPose.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <orvane/assets/EulerAngles.h>
#include <orvane/assets/Quaternions.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/SceneComponents.h>

namespace orvane {

WorldPose decomposeTransform(const glm::mat4& matrix)
{
    WorldPose pose;
    pose.position = glm::vec3(matrix[3]);
    glm::mat3 axes(1.0f);
    for (int column = 0; column < 3; ++column) {
        const glm::vec3 axis(matrix[column]);
        const float length = glm::length(axis);
        // A length has no sign, so a mirrored matrix still yields positive scales.
        pose.scale[column] = length;
        // A collapsed axis becomes zero rather than being divided by almost nothing.
        axes[column] = length > 1e-8f ? axis / length : glm::vec3(0.0f);
    }
    pose.rotation = normalizedOrIdentity(glm::quat_cast(axes));
    return pose;
}

std::optional<glm::mat4> parentWorldMatrix(const Scene& scene, Entity entity)
{
    const Entity parent = scene.parentOf(entity);
    if (isNull(parent)) {
        return std::nullopt;
    }
    return scene.worldMatrix(parent);
}

void setWorldPose(TransformComponent& transform, const std::optional<glm::mat4>& parentWorld, const glm::vec3& position,
                  const std::optional<glm::quat>& rotation)
{
    if (!parentWorld) {
        transform.position = position;
        if (rotation) {
            transform.rotation = eulerDegreesFromQuat(*rotation);
        }
        return;
    }
    // The full inverse also undoes the parent's scale: under an unrotated parent at (10, 0, 0)
    // scaled by 2, world (14, 0, 0) is stored as (2, 0, 0).
    transform.position = glm::vec3(glm::inverse(*parentWorld) * glm::vec4(position, 1.0f));
    if (rotation) {
        transform.rotation = eulerDegreesFromQuat(glm::inverse(decomposeTransform(*parentWorld).rotation) * *rotation);
    }
}

} // namespace orvane
