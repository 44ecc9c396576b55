/*
 * Generates triangle lists for boxes, cylinders, cones and tori and appends them to the caller's
 * geometry. Every shape ends in triangle, which bakes a shade into the packed colour, so the
 * vertices carry no normals. Round shapes take their cross-sections from AxisCircle, wire boxes
 * are made of cylinders, and both solid box methods go through solidBox. Round shapes without a
 * usable axis or segment count append nothing.
 */
#include <orvane/render/OverlayBuilder.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <orvane/core/MathUtils.h>

namespace orvane::render {
namespace {

constexpr float kOverlayTwoPi = 2.0f * kPi;
// Below this squared length two points coincide and a normal or axis has no direction.
constexpr float kOverlayDegenerate = 1e-12f;
// Tori with at most this many sides keep their tube angles on the stack.
constexpr int kOverlayStackTubeSides = 32;

std::uint32_t packChannel(float value)
{
    if (!(value > 0.0f)) { // also NaN
        return 0;
    }
    if (value >= 1.0f) {
        return 255;
    }
    // Adding a half rounds to the nearest step: 0.5 gives 127.5 + 0.5, stored as 128.
    return static_cast<std::uint32_t>(value * 255.0f + 0.5f);
}

// A unit vector perpendicular to the unit direction d.
glm::vec3 overlayPerpendicular(const glm::vec3& d)
{
    // The helper must not be nearly parallel to d, or the cross product would shrink towards zero
    // and could not be normalised. Directions close to the Y axis therefore use X.
    const glm::vec3 helper = std::abs(d.y) < 0.99f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    return glm::normalize(glm::cross(d, helper));
}

// The unit circle around a unit axis, cut into `segments` equal steps.
struct AxisCircle {
    // u has to be declared before w, whose initialiser reads it. Both are unit length and
    // perpendicular to the axis.
    glm::vec3 u;
    glm::vec3 w;
    float step;

    AxisCircle(const glm::vec3& axis, int segments)
        : u(overlayPerpendicular(axis)),
          w(glm::cross(axis, u)),
          step(kOverlayTwoPi / static_cast<float>(segments))
    {
    }

    // The unit offset of point i.
    glm::vec3 at(int i) const
    {
        // Point `segments` lies a full turn on, at point 0 again up to rounding, which lets
        // callers use i + 1 without wrapping.
        const float angle = static_cast<float>(i) * step;
        return std::cos(angle) * u + std::sin(angle) * w;
    }
};

// The circle around the segment from `from` to `to`; none when the points coincide or
// there are no segments.
std::optional<AxisCircle> circleAround(const glm::vec3& from, const glm::vec3& to, int segments)
{
    const glm::vec3 span = to - from;
    // The length is squared, so the limit of 1e-12 means points less than 1e-6 apart. Testing the
    // segment count here also keeps AxisCircle from dividing by zero.
    if (glm::dot(span, span) < kOverlayDegenerate || segments <= 0) {
        return std::nullopt;
    }
    return AxisCircle(glm::normalize(span), segments);
}

// Corners 0 to 3 go round the negative side of the third axis, and 4 to 7 repeat that order on its
// positive side. kBoxTriangles depends on this numbering.
constexpr std::array<std::array<float, 3>, 8> kBoxCornerSigns{{
    {-1, -1, -1},
    {1, -1, -1},
    {1, 1, -1},
    {-1, 1, -1},
    {-1, -1, 1},
    {1, -1, 1},
    {1, 1, 1},
    {-1, 1, 1},
}};
// Two triangles per face, in the order -Z, +Z, -X, +X, +Y, -Y for axis-aligned boxes.
constexpr std::array<std::array<std::size_t, 3>, 12> kBoxTriangles{{
    {0, 1, 2},
    {0, 2, 3},
    {5, 4, 7},
    {5, 7, 6},
    {4, 0, 3},
    {4, 3, 7},
    {1, 5, 6},
    {1, 6, 2},
    {3, 2, 6},
    {3, 6, 7},
    {4, 5, 1},
    {4, 1, 0},
}};

} // namespace

std::uint32_t packColor(const glm::vec4& color)
{
    // Red sits in the lowest byte and alpha in the highest, so opaque red packs to 0xFF0000FF.
    return packChannel(color.r) | (packChannel(color.g) << 8) | (packChannel(color.b) << 16) |
           (packChannel(color.a) << 24);
}

// The view direction should have unit length, since triangle uses its dot product with a unit
// normal directly as the facing.
OverlayBuilder::OverlayBuilder(OverlayGeometry& geometry, const glm::vec3& viewDirection)
    : geometry_(geometry),
      viewDirection_(viewDirection)
{
}

void OverlayBuilder::triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec4& color)
{
    const glm::vec3 normal = glm::cross(b - a, c - a);
    const float length = glm::length(normal);
    // The absolute value shades both sides alike, so winding does not matter. A triangle without
    // area has no normal and counts as facing the viewer, which also avoids a division by zero.
    const float facing = length > kOverlayDegenerate ? std::abs(glm::dot(normal / length, viewDirection_)) : 1.0f;
    // Ranges from 0.55 edge-on to 1 face-on; a face tilted by 60 degrees has a facing of 0.5 and
    // gets 0.775. Alpha is left unshaded.
    const float shade = facing * 0.45f + 0.55f;
    const std::uint32_t packed = packColor(glm::vec4(glm::vec3(color) * shade, color.a));
    geometry_.vertices.push_back({a, packed});
    geometry_.vertices.push_back({b, packed});
    geometry_.vertices.push_back({c, packed});
}

void OverlayBuilder::quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                          const glm::vec4& color)
{
    // The corners must go round the outline in order, because the split runs along the diagonal
    // from a to c.
    triangle(a, b, c, color);
    triangle(a, c, d, color);
}

void OverlayBuilder::box(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec4& color)
{
    const std::array<glm::vec3, 3> axes{glm::vec3(halfExtents.x, 0.0f, 0.0f), glm::vec3(0.0f, halfExtents.y, 0.0f),
                                        glm::vec3(0.0f, 0.0f, halfExtents.z)};
    solidBox(center, axes, color);
}

void OverlayBuilder::solidBox(const glm::vec3& center, BoxAxes axes, const glm::vec4& color)
{
    std::array<glm::vec3, 8> corners;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const auto& s = kBoxCornerSigns[k];
        // Each axis is a vector from the centre to a face, so its length is the half extent and
        // the box may be rotated.
        corners[k] = center + s[0] * axes[0] + s[1] * axes[1] + s[2] * axes[2];
    }
    for (const auto& t : kBoxTriangles) {
        triangle(corners[t[0]], corners[t[1]], corners[t[2]], color);
    }
}

void OverlayBuilder::orientedBox(const glm::vec3& center, BoxAxes axes, float scale, const glm::vec4& color)
{
    const std::array<glm::vec3, 3> scaled{axes[0] * scale, axes[1] * scale, axes[2] * scale};
    solidBox(center, scaled, color);
}

void OverlayBuilder::wireBox(const glm::vec3& center, BoxAxes axes, float thickness, const glm::vec4& color)
{
    // Each axis has four edges parallel to it, one per sign pair of the other two axes, which
    // makes 12 cylinders. Where an axis is zero, its four edges have coinciding ends and cylinder
    // drops them.
    for (std::size_t i = 0; i < 3; ++i) {
        const glm::vec3& along = axes[i];
        const glm::vec3& side = axes[(i + 1) % 3];
        const glm::vec3& up = axes[(i + 2) % 3];
        for (const float sj : {-1.0f, 1.0f}) {
            for (const float sk : {-1.0f, 1.0f}) {
                const glm::vec3 middle = center + sj * side + sk * up;
                cylinder(middle - along, middle + along, thickness, color, 6);
            }
        }
    }
}

void OverlayBuilder::cylinder(const glm::vec3& a, const glm::vec3& b, float radius, const glm::vec4& color,
                              int segments)
{
    const std::optional<AxisCircle> circle = circleAround(a, b, segments);
    if (!circle) {
        return;
    }
    // Builds the side wall only, two triangles per segment, and leaves both ends open.
    for (int i = 0; i < segments; ++i) {
        const glm::vec3 o0 = circle->at(i) * radius;
        const glm::vec3 o1 = circle->at(i + 1) * radius;
        triangle(a + o0, a + o1, b + o1, color);
        triangle(a + o0, b + o1, b + o0, color);
    }
}

void OverlayBuilder::cone(const glm::vec3& base, const glm::vec3& tip, float radius, const glm::vec4& color,
                          int segments)
{
    const std::optional<AxisCircle> circle = circleAround(base, tip, segments);
    if (!circle) {
        return;
    }
    // The base disc is darkened on top of the shade from triangle, which sets it apart from the
    // slanted side.
    const glm::vec4 darker(glm::vec3(color) * 0.8f, color.a);
    for (int i = 0; i < segments; ++i) {
        const glm::vec3 p0 = base + circle->at(i) * radius;
        const glm::vec3 p1 = base + circle->at(i + 1) * radius;
        triangle(p0, p1, tip, color);
        triangle(p1, p0, base, darker);
    }
}

void OverlayBuilder::torus(const glm::vec3& center, const glm::vec3& axis, float majorRadius, float minorRadius,
                           const glm::vec4& color, int rings, int sides)
{
    // Both counts divide a full turn below, so zero has to be turned away here.
    if (glm::dot(axis, axis) < kOverlayDegenerate || rings < 1 || sides < 1) {
        return;
    }
    const glm::vec3 n = glm::normalize(axis);
    const AxisCircle ring(n, rings);
    // The tube's cosines and sines, once per torus rather than once per vertex; on the
    // stack for the usual side counts, so that a frame of selection rings allocates nothing.
    const float sideStep = kOverlayTwoPi / static_cast<float>(sides);
    // One entry more than the sides, because the last side reads tube[j + 1] at the closing angle.
    std::array<glm::vec2, kOverlayStackTubeSides + 1> stackTube;
    std::vector<glm::vec2> heapTube;
    glm::vec2* tube = stackTube.data();
    if (sides > kOverlayStackTubeSides) {
        heapTube.resize(static_cast<std::size_t>(sides) + 1);
        tube = heapTube.data();
    }
    for (int j = 0; j <= sides; ++j) {
        const float theta = static_cast<float>(j) * sideStep;
        tube[static_cast<std::size_t>(j)] = {std::cos(theta), std::sin(theta)};
    }
    // angle.x moves the point away from or towards the centre and angle.y along the axis. With
    // radii 10 and 1, the tube spans distances 11 to 9 in the ring's plane.
    const auto point = [&](const glm::vec3& r, const glm::vec2& angle) {
        return center + r * (majorRadius + minorRadius * angle.x) + n * (minorRadius * angle.y);
    };
    glm::vec3 r1 = ring.at(0);
    for (int i = 0; i < rings; ++i) {
        // Reuses the previous step's direction, so each ring position is computed once.
        const glm::vec3 r0 = r1;
        r1 = ring.at(i + 1);
        for (std::size_t j = 0; j < static_cast<std::size_t>(sides); ++j) {
            const glm::vec3 p00 = point(r0, tube[j]);
            const glm::vec3 p11 = point(r1, tube[j + 1]);
            triangle(p00, point(r1, tube[j]), p11, color);
            triangle(p00, p11, point(r0, tube[j + 1]), color);
        }
    }
}

} // namespace orvane::render
