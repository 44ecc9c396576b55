/*
 * Turns debug lines, boxes and spheres into triangles and settles which vertices make up a frame's
 * overlay. The FrameOverlay constructor points its span at the caller's geometry or at combined_,
 * which receives a copy of that geometry before appendDebugDraw adds to it through an
 * OverlayBuilder. The copied vertices therefore count towards the budget too.
 */
#include "overlay/FrameOverlay.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>

#include <orvane/render/OverlayBuilder.h>
#include <orvane/runtime/DebugDraw.h>
#include <orvane/scene/CameraView.h>

namespace orvane::render {
namespace {

constexpr int kDebugLineSegments = 6;
constexpr int kDebugSphereRings = 40;
constexpr int kDebugSphereSides = 4;

// The camera's forward direction: the negated third row of the view rotation.
glm::vec3 debugViewForward(const CameraView& camera)
{
    // glm indexes columns first, so a fixed second index of 2 reads along the third row.
    return -glm::vec3(camera.view[0][2], camera.view[1][2], camera.view[2][2]);
}

} // namespace

void appendDebugDraw(OverlayGeometry& geometry, const DebugDraw& debug, const CameraView& camera,
                     std::uint32_t frameHeight)
{
    OverlayBuilder builder(geometry, debugViewForward(camera));
    // World size of one pixel at distance 1.
    const float pixel = 2.0f * std::tan(camera.fovY * 0.5f) / static_cast<float>(std::max(1u, frameHeight));
    // With a 90 degree field of view and 1000 rows, a pixel is 0.002 at distance 1, so a shape 10
    // away gets 0.02.
    const auto thickness = [&](const glm::vec3& at) {
        return std::max(glm::length(at - camera.position) * pixel, kDebugMinThickness);
    };

    // Checked before each shape, not inside one. A sphere adds the most, 3 x 40 x 4 quads or 2880
    // vertices, so the overshoot stays below that.
    const auto full = [&] { return geometry.vertices.size() >= kDebugDrawVertexBudget; };

    for (const DebugDraw::Line& line : debug.lines) {
        if (full()) {
            return;
        }
        if (glm::length(line.to - line.from) <= kDebugLineMinLength) {
            continue;
        }
        // The midpoint's distance sets one thickness for the whole line, however far apart its
        // ends are.
        builder.cylinder(line.from, line.to, thickness((line.from + line.to) * 0.5f), line.color, kDebugLineSegments);
    }
    for (const DebugDraw::Box& box : debug.boxes) {
        if (full()) {
            return;
        }
        const std::array<glm::vec3, 3> axes{glm::vec3(box.halfSize.x, 0.0f, 0.0f),
                                            glm::vec3(0.0f, box.halfSize.y, 0.0f),
                                            glm::vec3(0.0f, 0.0f, box.halfSize.z)};
        builder.wireBox(box.center, axes, thickness(box.center), box.color);
    }
    for (const DebugDraw::Sphere& sphere : debug.spheres) {
        if (full()) {
            return;
        }
        const float stroke = thickness(sphere.center);
        for (const glm::vec3 axis :
             {glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)}) {
            builder.torus(sphere.center, axis, sphere.radius, stroke, sphere.color, kDebugSphereRings,
                          kDebugSphereSides);
        }
    }
}

FrameOverlay::FrameOverlay(const RenderSettings& settings, const CameraView& camera, std::uint32_t frameHeight)
{
    if (settings.debugDraw == nullptr || settings.debugDraw->empty()) {
        if (settings.overlay != nullptr) {
            vertices_ = settings.overlay->vertices;
        }
        return;
    }
    if (settings.overlay != nullptr) {
        combined_.vertices = settings.overlay->vertices;
    }
    appendDebugDraw(combined_, *settings.debugDraw, camera, frameHeight);
    // Taken after the last append, because a growing vector would leave an earlier span dangling.
    vertices_ = combined_.vertices;
}

} // namespace orvane::render
