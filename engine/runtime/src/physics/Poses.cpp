/*
 * Converts between world matrices and the position, rotation and scale that transforms work with.
 * Physics poses arrive in world space; writeWorldPose takes the parent out, using
 * decomposeTransform for its rotation, and stores local Euler degrees. Rotations of zero or
 * non-finite length fall back to identity.
 */
#include "physics/Poses.h"

#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/trigonometric.hpp>

#include <orvane/scene/SceneComponents.h>

namespace orvane::physics {
namespace {

glm::quat normalizedOrIdentity(const glm::quat& q)
{
    const float length = glm::length(q);
    if (!(length > 0.0f) || !std::isfinite(length)) {
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    return q / length;
}

} // namespace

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

glm::vec3 eulerDegreesYXZ(const glm::mat3& m)
{
    // For m = Ry * Rx * Rz the third column is (sin y cos x, -sin x, cos y cos x).
    const float y = std::atan2(m[2][0], m[2][2]);
    const float x = std::atan2(-m[2][1], std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]));
    // Undoing y first leaves cos z and -sin z in the top row, so z still fits the chosen y when x
    // nears 90 degrees and y is poorly defined.
    const float s = std::sin(y);
    const float c = std::cos(y);
    const float z = std::atan2(s * m[1][2] - c * m[1][0], c * m[0][0] - s * m[0][2]);
    return glm::degrees(glm::vec3(x, y, z));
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
        // The full inverse also undoes the parent's scale: with an unrotated parent at x = 10 and
        // scale 2, world x = 14 becomes local 2.
        localPosition = glm::vec3(glm::inverse(*parentWorld) * glm::vec4(position, 1.0f));
        localRotation = glm::inverse(parent.rotation) * rotation;
    }
    transform.position = localPosition;
    transform.rotation = eulerDegreesYXZ(glm::mat3_cast(normalizedOrIdentity(localRotation)));
}

} // namespace orvane::physics
