#pragma once

// Appends shaded shapes to an OverlayGeometry: triangles, quads, solid, oriented and
// wire boxes, open cylinders, closed cones and tori. Every triangle takes one colour,
// darkened by how obliquely the camera sees it (face-on keeps the colour, edge-on
// gets 55 % of red, green and blue), so solid shapes read as 3D without lights.
//
// A cheap value made where it is needed over a geometry it does not own; it keeps no
// state of its own. Degenerate requests (coincident end points, no segments or rings,
// a zero torus axis) append nothing. Positions are world space, colours RGBA in
// [0, 1]. Not thread-safe: one builder per geometry at a time.
//
// Box corners k = 0..7 are center + s0 * axes[0] + s1 * axes[1] + s2 * axes[2] with
// the signs (s0, s1, s2) = (-,-,-), (+,-,-), (+,+,-), (-,+,-), (-,-,+), (+,-,+),
// (+,+,+), (-,+,+); a box is the twelve triangles (0,1,2), (0,2,3), (5,4,7), (5,7,6),
// (4,0,3), (4,3,7), (1,5,6), (1,6,2), (3,2,6), (3,6,7), (4,5,1), (4,1,0).

#include <span>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <orvane/render/OverlayGeometry.h>
#include <orvane/renderer/Export.h>

namespace orvane::render {

class ORVANE_RENDERER_API OverlayBuilder {
public:
    // Three half edges of a box; they need not be orthogonal.
    using BoxAxes = std::span<const glm::vec3, 3>;

    // `viewDirection`: the camera's forward direction in world space, unit length.
    OverlayBuilder(OverlayGeometry& geometry, const glm::vec3& viewDirection);

    void triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec4& color);
    // (a, b, c) then (a, c, d).
    void quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d, const glm::vec4& color);
    // An axis-aligned solid box.
    void box(const glm::vec3& center, const glm::vec3& halfExtents, const glm::vec4& color);
    void solidBox(const glm::vec3& center, BoxAxes axes, const glm::vec4& color);
    // solidBox with every axis multiplied by `scale`.
    void orientedBox(const glm::vec3& center, BoxAxes axes, float scale, const glm::vec4& color);
    // The twelve edges, each a six-sided cylinder of radius `thickness`.
    void wireBox(const glm::vec3& center, BoxAxes axes, float thickness, const glm::vec4& color);
    // The side of a cylinder from a to b, without caps: 6 * segments vertices.
    void cylinder(const glm::vec3& a, const glm::vec3& b, float radius, const glm::vec4& color, int segments);
    // A cone with a closed base (the base 20 % darker): 6 * segments vertices.
    void cone(const glm::vec3& base, const glm::vec3& tip, float radius, const glm::vec4& color, int segments);
    // A torus around `axis` through `center`: 6 * rings * sides vertices.
    void torus(const glm::vec3& center, const glm::vec3& axis, float majorRadius, float minorRadius,
               const glm::vec4& color, int rings, int sides);

    const glm::vec3& viewDirection() const { return viewDirection_; }

private:
    OverlayGeometry& geometry_;
    glm::vec3 viewDirection_;
};

} // namespace orvane::render
