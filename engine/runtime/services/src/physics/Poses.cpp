/*
 * Splits world matrices into position, rotation and scale, and turns world poses into local
 * transforms. writeWorldPose needs the split to get the parent's rotation free of scale, while the
 * position goes through the parent's full inverse.
 */
#include "physics/Poses.h"

#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>

#include <orvane/assets/EulerAngles.h>
#include <orvane/assets/Quaternions.h>
#include <orvane/scene/SceneComponents.h>

namespace orvane::physics {

Pose decomposeTransform(const glm::mat4& matrix)
{
    Pose pose;
    pose.position = glm::vec3(matrix[3]);
    glm::mat3 axes(1.0f);
    for (int column = 0; column < 3; ++column) {
        const glm::vec3 axis(matrix[column]);
        const float length = glm::length(axis);
        pose.scale[column] = length;
        // A collapsed axis becomes zero instead of being divided by almost nothing.
        axes[column] = length > 1e-8f ? axis / length : glm::vec3(0.0f);
    }
    pose.rotation = normalizedOrIdentity(glm::quat_cast(axes));
    return pose;
}

bool isFinite(const glm::mat4& matrix)
{
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            if (!std::isfinite(matrix[column][row])) {
                return false;
            }
        }
    }
    return true;
}

void writeWorldPose(TransformComponent& transform, const glm::vec3& position, const glm::quat& rotation,
                    const std::optional<glm::mat4>& parentWorld)
{
    glm::vec3 localPosition = position;
    glm::quat localRotation = rotation;
    if (parentWorld) {
        const Pose parent = decomposeTransform(*parentWorld);
        // Under an unrotated parent at (10, 0, 0) with scale 2, world (14, 0, 0) becomes local (2,
        // 0, 0).
        localPosition = glm::vec3(glm::inverse(*parentWorld) * glm::vec4(position, 1.0f));
        // World rotation is parent times local, so the inverse goes on the left.
        localRotation = glm::inverse(parent.rotation) * rotation;
    }
    transform.position = localPosition;
    transform.rotation = eulerDegreesFromQuat(localRotation);
}

} // namespace orvane::physics
