#pragma once

// Small geometry shared by the shadow views: their reference up, the corners of a
// slice of the camera frustum, and a box's footprint seen along the light.

#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <orvane/scene/CameraView.h>

namespace orvane::render {

// The reference up of a shadow view looking along `direction`: world Y, or world Z
// when the view looks (almost) straight up or down, where Y would be parallel to it.
inline glm::vec3 shadowViewUp(const glm::vec3& direction)
{
    return std::abs(direction.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
}

// The eight world-space corners of the camera frustum between the distances `near`
// and `far` along the view direction: the near four first, each as (-x, -y), (+x, -y),
// (-x, +y), (+x, +y). `cameraWorld` is the inverse of the view matrix.
inline std::array<glm::vec3, 8> viewSliceCorners(const CameraView& view, const glm::mat4& cameraWorld, float near,
                                                 float far)
{
    const glm::vec3 right = glm::normalize(glm::vec3(cameraWorld[0]));
    const glm::vec3 up = glm::normalize(glm::vec3(cameraWorld[1]));
    const glm::vec3 forward = -glm::normalize(glm::vec3(cameraWorld[2]));
    const glm::vec3 eye(cameraWorld[3]);
    const float t = std::tan(view.fovY * 0.5f);
    const float a = view.aspect;
    std::array<glm::vec3, 8> corners{};
    std::size_t c = 0;
    for (const float d : {near, far}) {
        for (const float sy : {-1.0f, 1.0f}) {
            for (const float sx : {-1.0f, 1.0f}) {
                corners[c++] = eye + forward * d + right * (sx * d * t * a) + up * (sy * d * t);
            }
        }
    }
    return corners;
}

// The rectangle a box covers in the light's plane spanned by `right` and `up`: min x,
// min y, max x, max y.
inline glm::vec4 lightSpaceFootprint(const glm::vec3& right, const glm::vec3& up, const glm::vec3& centre,
                                     const glm::vec3& halfExtents)
{
    const glm::vec2 middle(glm::dot(right, centre), glm::dot(up, centre));
    const glm::vec2 extent(glm::dot(glm::abs(right), halfExtents), glm::dot(glm::abs(up), halfExtents));
    return {middle - extent, middle + extent};
}

} // namespace orvane::render
