#pragma once

// The camera's view volume as five planes (left, right, bottom, top, near), each
// (normal x, y, z, distance) with the normal pointing inwards. There is no far plane:
// the camera projection has reversed, unbounded depth. Built once per frame from the
// view-projection matrix; a plain value, safe to read from any thread.

#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <orvane/frame/Export.h>

namespace orvane::render {

struct ORVANE_FRAME_API Frustum {
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;
    static constexpr int kBottom = 2;
    static constexpr int kTop = 3;
    static constexpr int kNear = 4;

    std::array<glm::vec4, 5> planes{};

    // With rows r0..r3 of the column-major matrix: left r3 + r0, right r3 - r0,
    // bottom r3 + r1, top r3 - r1, near r3 - r2; each divided by the length of its
    // normal when that is above 0.
    static Frustum fromViewProjection(const glm::mat4& m);

    // False as soon as the box lies wholly outside one plane; conservative (a box
    // near a corner may pass although it is outside).
    bool intersectsAabb(const glm::vec3& centre, const glm::vec3& halfExtents) const;
};

} // namespace orvane::render
