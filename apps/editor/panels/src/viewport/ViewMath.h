#pragma once

// Small view helpers the viewport's tools share: the camera's forward direction of
// a view, and the screen measure that handles and picks are compared in
// (normalised device space with x multiplied by the aspect ratio, so 1 unit is half
// the viewport's height in both directions).

#include <optional>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <orvane/scene/CameraView.h>

namespace orvane::editor {

// The unit direction the view looks along, in world space.
inline glm::vec3 viewForward(const CameraView& view)
{
    // The view matrix's third row is the camera's +Z axis in world space.
    const glm::vec3 back(view.view[0][2], view.view[1][2], view.view[2][2]);
    const float length = glm::length(back);
    return length > 0.0f ? -back / length : glm::vec3(0.0f, 0.0f, -1.0f);
}

// A world point in the screen measure; none when its clip-space w is 0.0001 or less
// (at or behind the camera).
inline std::optional<glm::vec2> projectToScreen(const CameraView& view, const glm::vec3& point)
{
    const glm::vec4 clip = view.projection * (view.view * glm::vec4(point, 1.0f));
    if (clip.w <= 0.0001f) {
        return std::nullopt;
    }
    return glm::vec2(clip.x / clip.w * view.aspect, clip.y / clip.w);
}

// A viewport point in the screen measure.
inline glm::vec2 pointToScreen(const CameraView& view, glm::vec2 point)
{
    return {point.x * view.aspect, point.y};
}

// The distance from p to the segment a-b, clamped to its ends; a segment shorter than
// 1e-6 counts as its start point.
inline float distanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b)
{
    const glm::vec2 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    if (lengthSquared < 1e-12f) {
        return glm::length(p - a);
    }
    const float t = glm::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f);
    return glm::length(p - (a + ab * t));
}

} // namespace orvane::editor
