/*
 * Turns lights, colliders, marker bounds and marker cameras into primitives on the caller's
 * OverlayBuilder. Each draw function is independent and keeps no state: it takes its placement
 * from a world matrix or a position and direction, and uses the distance to the camera to size its
 * lines or its whole body. Light ranges, colliders and bounds keep their size in the world, while
 * the directional arrow and the camera marker grow with distance within limits.
 */
#include "viewport/ViewportShapes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>

#include <orvane/core/MathUtils.h>
#include <orvane/scene/PhysicsComponents.h>
#include <orvane/scene/RenderingComponents.h>

namespace orvane::editor {
namespace {

constexpr glm::vec4 kViewportColliderOutline{0.35f, 0.95f, 0.45f, 0.9f};
constexpr glm::vec4 kViewportColliderFill{0.35f, 0.95f, 0.45f, 0.08f};

// A world matrix's axes normalised (a zero-length axis stays zero), with their lengths.
struct ViewportShapeAxes {
    std::array<glm::vec3, 3> unit{};
    glm::vec3 scale{0.0f};
};

// A column's length is the scale along that axis: (0, 2, 0) gives scale 2 and unit (0, 1, 0).
// Lengths are never negative, so a mirrored axis shows up as a reversed unit vector instead.
ViewportShapeAxes viewportShapeAxesOf(const glm::mat4& world)
{
    ViewportShapeAxes axes;
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 column(world[i]);
        axes.scale[i] = glm::length(column);
        axes.unit[i] = axes.scale[i] > 0.0f ? column / axes.scale[i] : glm::vec3(0.0f);
    }
    return axes;
}

glm::vec3 viewportUnitOr(const glm::vec3& v, const glm::vec3& fallback)
{
    const float length = glm::length(v);
    return length > 0.0f ? v / length : fallback;
}

} // namespace

float selectionThickness(float distance)
{
    // Thickness proportional to distance looks constant on screen. The floor of 0.002 takes over
    // closer than about 1.67 units; at distance 10 the result is 0.012.
    return std::max(0.002f, 0.0012f * distance);
}

void drawLightShape(render::OverlayBuilder& builder, const LightComponent& light, const glm::mat4& world,
                    const glm::vec3& cameraPosition)
{
    // Brings the colour to full strength and lifts it, so dim lights still draw visibly: (2, 1, 0)
    // becomes (1, 0.65, 0.3). The floor keeps a black light from dividing by zero.
    const float brightest = std::max({light.color.r, light.color.g, light.color.b, 0.0001f});
    const glm::vec4 color(light.color / brightest * 0.7f + 0.3f, 0.85f);
    const glm::vec3 position(world[3]);
    // A light shines along its negative Z axis; if that axis has collapsed to zero, world -Z
    // stands in.
    const glm::vec3 direction = viewportUnitOr(-glm::vec3(world[2]), glm::vec3(0.0f, 0.0f, -1.0f));
    const float distance = glm::length(position - cameraPosition);
    const float thickness = selectionThickness(distance);
    switch (light.type) {
    case LightType::Directional: {
        // The arrow has no range to show, so its length follows the distance: 3 units at distance
        // 20, and never below 0.5. The shaft takes the first 80 percent and the cone the rest.
        const float length = std::max(0.5f, 0.15f * distance);
        const glm::vec3 neck = position + direction * 0.8f * length;
        builder.cylinder(position, neck, 1.5f * thickness, color, 8);
        builder.cone(neck, position + direction * length, 0.06f * length, color, 16);
        break;
    }
    case LightType::Point:
        // Three rings about the world axes outline the sphere of the light's range; the entity's
        // scale does not enter.
        for (const glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)}) {
            builder.torus(position, axis, light.range, thickness, color, 64, 4);
        }
        break;
    case LightType::Spot: {
        // The angle is measured from the axis to the cone's edge. Limiting it to 1 to 89 degrees
        // keeps the rim in front of the light and its radius above zero for a positive range.
        const float angle = std::clamp(light.spotAngle, 1.0f, 89.0f) * kRadiansPerDegree;
        // The rim lies on the sphere of the range, so the slanted edges, not the axis, have the
        // length of the range. Range 10 at 30 degrees puts the rim's centre 8.66 ahead with a
        // radius of 5.
        const glm::vec3 center = position + direction * light.range * std::cos(angle);
        const float radius = light.range * std::sin(angle);
        builder.torus(center, direction, radius, thickness, color, 64, 4);
        // A collapsed axis gives a zero vector, and its two side lines then fall onto the cone's
        // centre line.
        const glm::vec3 x = viewportUnitOr(glm::vec3(world[0]), glm::vec3(0.0f));
        const glm::vec3 y = viewportUnitOr(glm::vec3(world[1]), glm::vec3(0.0f));
        for (const glm::vec3 side : {x, -x, y, -y}) {
            builder.cylinder(position, center + side * radius, thickness, color, 6);
        }
        break;
    }
    }
}

void drawColliderShape(render::OverlayBuilder& builder, const ColliderComponent& collider, const glm::mat4& world,
                       const glm::vec3& cameraPosition)
{
    const ViewportShapeAxes axes = viewportShapeAxesOf(world);
    // The offset is in the entity's space, so the full matrix applies its scale and rotation too.
    const glm::vec3 center(world * glm::vec4(collider.offset, 1.0f));
    const float thickness = selectionThickness(glm::length(center - cameraPosition));
    switch (collider.shape) {
    case ColliderShape::Box: {
        // The collider's size is the full extent, while the edge vectors reach from the centre to
        // a face: size 2 at scale 3 gives a half extent of 3.
        const glm::vec3 half = collider.size * axes.scale * 0.5f;
        const std::array<glm::vec3, 3> edges{axes.unit[0] * half.x, axes.unit[1] * half.y, axes.unit[2] * half.z};
        builder.solidBox(center, edges, kViewportColliderFill);
        builder.wireBox(center, edges, thickness, kViewportColliderOutline);
        break;
    }
    case ColliderShape::Sphere: {
        // A sphere stays round under uneven scale by taking the largest one: radius 0.5 with scale
        // (1, 2, 1) gives 1.
        const float radius = collider.radius * std::max({axes.scale.x, axes.scale.y, axes.scale.z});
        for (const glm::vec3& axis : axes.unit) {
            builder.torus(center, axis, radius, thickness, kViewportColliderOutline, 48, 4);
        }
        break;
    }
    case ColliderShape::Capsule: {
        // The sideways scales set the radius and the Y scale stretches only the straight part. The
        // height runs between the centres of the end caps, so radius 0.5 and height 1 at scale 1
        // make a capsule 2 units tall.
        const float radius = collider.radius * std::max(axes.scale.x, axes.scale.z);
        const float halfLength = collider.height * axes.scale.y * 0.5f;
        const glm::vec3& up = axes.unit[1];
        const glm::vec4 faint(glm::vec3(kViewportColliderOutline), kViewportColliderOutline.a * 0.5f);
        for (const float end : {-1.0f, 1.0f}) {
            const glm::vec3 ring = center + up * halfLength * end;
            builder.torus(ring, up, radius, thickness, kViewportColliderOutline, 48, 4);
            // This upright ring suggests the round cap. It is fainter because half of it runs
            // inside the capsule.
            builder.torus(ring, axes.unit[0], radius, thickness, faint, 48, 4);
        }
        for (const glm::vec3 side : {axes.unit[0], -axes.unit[0], axes.unit[2], -axes.unit[2]}) {
            builder.cylinder(center - up * halfLength + side * radius, center + up * halfLength + side * radius,
                             thickness, kViewportColliderOutline, 6);
        }
        break;
    }
    }
}

void drawMarkerSelection(render::OverlayBuilder& builder, const Aabb& bounds, const glm::mat4& world,
                         const glm::vec4& color, const glm::vec3& cameraPosition)
{
    // The padding of 0.02 keeps the box off the marker's surface and gives flat bounds some depth.
    // It is added in local space, so the world scale enlarges it too.
    const glm::vec3 half = (bounds.max - bounds.min) * 0.5f + 0.02f;
    const glm::vec3 center(world * glm::vec4((bounds.min + bounds.max) * 0.5f, 1.0f));
    // The columns are not normalised, so the edges carry the scale: a half extent of 0.52 on a
    // column of length 2 gives 1.04.
    const std::array<glm::vec3, 3> edges{glm::vec3(world[0]) * half.x, glm::vec3(world[1]) * half.y,
                                         glm::vec3(world[2]) * half.z};
    const float thickness = std::max(0.003f, 0.0015f * glm::length(center - cameraPosition));
    builder.wireBox(center, edges, thickness, color);
}

void drawMarkerCamera(render::OverlayBuilder& builder, const glm::vec3& position, const glm::vec3& forward,
                      const glm::vec4& color, const glm::vec3& cameraPosition)
{
    const float distance = glm::length(position - cameraPosition);
    // Between about 2.7 and 100 units away the marker keeps its apparent size; nearer it stays at
    // 0.08 and farther at 3.
    const float s = std::clamp(0.03f * distance, 0.08f, 3.0f);
    const glm::vec3 f = glm::length(forward) < 0.0001f ? glm::vec3(0.0f, 0.0f, -1.0f) : glm::normalize(forward);
    // Near the vertical, a cross product with Y would be close to zero, so Z serves as the up
    // reference. A forward of (0, 0, -1) gives right (1, 0, 0) and up (0, 1, 0).
    const glm::vec3 worldUp = std::abs(f.y) > 0.98f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 right = glm::normalize(glm::cross(f, worldUp));
    const glm::vec3 up = glm::cross(right, f);
    const std::array<glm::vec3, 3> body{right * 0.35f * s, up * 0.25f * s, f * 0.45f * s};
    // Along the view direction the body spans -0.65 to 0.25 of s, in a slightly darker shade than
    // the lens.
    builder.solidBox(position - f * 0.2f * s, body, glm::vec4(glm::vec3(color) * 0.85f, color.a));
    // The cone's wide end is at 0.9 and its tip at 0.2, just inside the body, so the lens opens in
    // the direction the camera looks.
    builder.cone(position + f * 0.9f * s, position + f * 0.2f * s, 0.35f * s,
                 glm::vec4(glm::vec3(color), color.a * 0.75f), 16);
}

} // namespace orvane::editor
