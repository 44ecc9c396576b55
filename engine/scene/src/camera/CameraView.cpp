/*
 * Builds view and projection matrices from a world matrix and lens values, limiting the lens
 * values first. sceneCameraView takes the scene's primary camera or, when there is none, a fixed
 * fallback pose; both routes end in makeCameraView, which strips the scale from the axes, inverts
 * the result and calls perspectiveReverseZ.
 */
#include <orvane/scene/CameraView.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <orvane/core/MathUtils.h>
#include <orvane/scene/CameraComponent.h>
#include <orvane/scene/FlyCameraController.h>
#include <orvane/scene/Scene.h>

namespace orvane {
namespace {

constexpr float kMinNearPlane = 0.0001f;
constexpr float kMinFovDegrees = 1.0f;
constexpr float kMaxFovDegrees = 179.0f;

// The world matrix with unit axes, or null when an axis has no usable length.
bool normaliseAxes(glm::mat4& matrix)
{
    for (int column = 0; column < 3; ++column) {
        const glm::vec3 axis(matrix[column]);
        const float length = glm::length(axis);
        // The negated test also catches NaN, which fails every ordered comparison.
        if (!(length > 0.0f) || !std::isfinite(length)) {
            return false;
        }
        matrix[column] = glm::vec4(axis / length, 0.0f);
    }
    return true;
}

} // namespace

// There is no far plane: depth is nearPlane divided by the distance ahead, so it is 1 at the near
// plane and falls towards 0. With nearPlane 0.1, a point 10 units ahead gets 0.01. The negative
// [1][1] flips Y in clip space.
glm::mat4 perspectiveReverseZ(float fovY, float aspect, float nearPlane)
{
    const float f = 1.0f / std::tan(fovY * 0.5f);
    glm::mat4 projection(0.0f);
    projection[0][0] = f / aspect;
    projection[1][1] = -f;
    projection[2][3] = -1.0f;
    projection[3][2] = nearPlane;
    return projection;
}

CameraView makeCameraView(const glm::mat4& world, float fovDegrees, float nearPlane, float aspect)
{
    CameraView view;
    glm::mat4 unit = world;
    // normaliseAxes may have rewritten some columns before it failed, so the axes are all reset
    // and only the position is kept.
    if (!normaliseAxes(unit)) {
        unit = glm::mat4(1.0f);
        unit[3] = world[3];
    }
    view.view = glm::inverse(unit);
    view.nearPlane = std::max(nearPlane, kMinNearPlane);
    // NaN compares false both ways; std::clamp would pass it through.
    const float fov = fovDegrees >= kMinFovDegrees ? std::min(fovDegrees, kMaxFovDegrees) : kMinFovDegrees;
    view.fovY = fov * kRadiansPerDegree;
    // The projection divides by the aspect, so zero, negative and NaN become 1.
    view.aspect = aspect > 0.0f ? aspect : 1.0f;
    view.projection = perspectiveReverseZ(view.fovY, view.aspect, view.nearPlane);
    view.position = glm::vec3(world[3]);
    return view;
}

CameraView sceneCameraView(const Scene& scene, float aspect)
{
    const Entity camera = scene.primaryCamera();
    if (camera != nullEntity) {
        const auto& lens = scene.registry().get<CameraComponent>(camera);
        return makeCameraView(scene.worldMatrix(camera), lens.fov, lens.near, aspect);
    }
    FlyCameraController fallback;
    fallback.setPosition({0.0f, 3.0f, 8.0f});
    fallback.lookAt({0.0f, 0.5f, 0.0f});
    return fallback.view(aspect);
}

} // namespace orvane
