#include "PreviewCamera.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <orvane/scene/FlyCameraController.h>

namespace orvane::editor {
namespace {

constexpr float kPreviewFovY = 0.61086524f; // 35 degrees
// Half the field of view: the box's bounding sphere touches the view's edges at
// 1 / sin of it, and a little margin keeps it off them.
constexpr float kPreviewHalfFovDegrees = 17.5f;
constexpr float kPreviewMargin = 1.05f;
constexpr float kPreviewNearFraction = 0.01f;

} // namespace

float previewRadius(const Aabb& box)
{
    return std::max(kPreviewMinRadius, glm::length(box.max - box.min) * 0.5f);
}

CameraView previewCamera(const Aabb& box)
{
    const glm::vec3 centre = (box.min + box.max) * 0.5f;
    const float radius = previewRadius(box);
    const float distance = radius / std::sin(glm::radians(kPreviewHalfFovDegrees)) * kPreviewMargin;
    FlyCameraController camera;
    camera.setPosition(centre + glm::normalize(glm::vec3(1.0f, 0.75f, 1.3f)) * distance);
    camera.lookAt(centre);
    CameraView view = camera.view(1.0f);
    const float nearPlane = std::max(kPreviewMinRadius, radius * kPreviewNearFraction);
    view.projection = perspectiveReverseZ(kPreviewFovY, 1.0f, nearPlane);
    view.fovY = kPreviewFovY;
    view.nearPlane = nearPlane;
    return view;
}

} // namespace orvane::editor
