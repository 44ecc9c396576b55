// The overlay shapes: colour packing, view-dependent shading, the vertices each
// shape appends, and where they lie.

#include <orvane/render/OverlayBuilder.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace orvane::render {
namespace {

// Splits the word low byte first, so index 0 is red and index 3 is alpha. The last shift needs no
// mask, since shifting 32 unsigned bits right by 24 leaves only eight.
std::array<std::uint32_t, 4> packedBytes(std::uint32_t packed)
{
    return {packed & 0xFFu, (packed >> 8) & 0xFFu, (packed >> 16) & 0xFFu, packed >> 24};
}

// The camera looks down -Z, so a triangle in the XY plane is seen face-on and one whose plane
// contains Z is seen edge-on. The expected shades in this file rest on that direction.
const glm::vec3 kOverlayTestView{0.0f, 0.0f, -1.0f};

TEST(PackColor, ClampsRoundsAndPacksRedInTheLowByte)
{
    struct Case {
        glm::vec4 color;
        std::array<std::uint32_t, 4> bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each channel is clamped to 0..1, scaled by 255 and rounded to nearest: 0.5 gives 127.5 and
    // so 128, 0.25 gives 63.75 and so 64, 0.2 gives 51. Inputs of 2 and -1 end at 255 and 0. A NaN
    // channel must come out as 0, because converting NaN to an integer is undefined in C++.
    const std::vector<Case> cases{
        {{2.0f, -1.0f, 0.5f, 1.0f}, {255, 0, 128, 255}},
        {{1.0f, 0.5f, 0.0f, 1.0f}, {255, 128, 0, 255}},
        {{0.2f, 0.0f, 1.0f, 0.25f}, {51, 0, 255, 64}},
        {{nan, 1.0f, nan, 0.0f}, {0, 255, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(packedBytes(packColor(c.color)), c.bytes) << c.color.r << " " << c.color.g << " " << c.color.b;
    }
    // Checks the whole word without the helper, so a mistake in packedBytes cannot hide a wrong
    // byte order: alpha FF on top, then blue 00, green 80 and red FF.
    EXPECT_EQ(packColor({1.0f, 0.5f, 0.0f, 1.0f}), 0xFF0080FFu);
}

TEST(OverlayTriangle, DarkensByHowObliquelyTheCameraSeesIt)
{
    const glm::vec4 color{1.0f, 0.5f, 0.2f, 0.6f};
    struct Case {
        const char* name;
        glm::vec3 a, b, c;
        float shade;
    };
    // The shade is 0.55 + 0.45 * |cos| of the angle between the normal and the view. For the 60
    // degree case the normal is (0, -sqrt(3), 1) with length 2, so the cosine is 0.5 and the shade
    // 0.775. The absolute value makes both windings equal. The degenerate case has collinear
    // points and thus no normal to normalise; it keeps the full colour.
    const std::vector<Case> cases{
        {"face-on", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0f},
        {"face-on, other winding", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 1.0f},
        {"edge-on", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.55f},
        {"at 60 degrees", {0, 0, 0}, {1, 0, 0}, {0, 1, std::sqrt(3.0f)}, 0.5f * 0.45f + 0.55f},
        {"degenerate", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayGeometry geometry;
        OverlayBuilder(geometry, kOverlayTestView).triangle(c.a, c.b, c.c, color);
        ASSERT_EQ(geometry.vertices.size(), 3u);
        // Only red, green and blue take the shade. Alpha is passed on as given, so a translucent
        // shape does not change its opacity with the view.
        const std::uint32_t expected = packColor({color.r * c.shade, color.g * c.shade, color.b * c.shade, color.a});
        // Exact comparison is right here: the three corners must be stored untouched and in call
        // order, even for the degenerate triangle.
        EXPECT_EQ(geometry.vertices[0].position, c.a);
        EXPECT_EQ(geometry.vertices[1].position, c.b);
        EXPECT_EQ(geometry.vertices[2].position, c.c);
        for (const OverlayVertex& vertex : geometry.vertices) {
            EXPECT_EQ(vertex.color, expected);
        }
    }
}

TEST(OverlayShapes, AppendTheirVerticesAndNothingWhenDegenerate)
{
    const glm::vec4 white{1.0f};
    const glm::vec3 p{1.0f, 2.0f, 3.0f};
    const glm::vec3 q{1.0f, 4.0f, 3.0f};
    const std::array<glm::vec3, 3> axes{glm::vec3(1, 0, 0), glm::vec3(0, 2, 0), glm::vec3(0, 0, 3)};
    struct Case {
        const char* name;
        std::function<void(OverlayBuilder&)> draw;
        std::size_t vertices;
    };
    // The counts come from six vertices, two triangles, per patch: a cylinder or cone of 6
    // segments has 6 * 6 = 36, the torus 40 * 4 * 6 = 960, a box 6 faces * 6 = 36, and a wire box
    // 12 edges * 36 = 432. Inputs without a direction, or with a zero or negative segment count,
    // must add nothing.
    const std::vector<Case> cases{
        {"quad", [&](OverlayBuilder& b) { b.quad(p, q, q + p, p * 2.0f, white); }, 6},
        {"cylinder of 6", [&](OverlayBuilder& b) { b.cylinder(p, q, 0.1f, white, 6); }, 36},
        {"cone of 6", [&](OverlayBuilder& b) { b.cone(p, q, 0.1f, white, 6); }, 36},
        {"torus of 40 x 4", [&](OverlayBuilder& b) { b.torus(p, q, 1.0f, 0.1f, white, 40, 4); }, 960},
        {"box",
         [&](OverlayBuilder& b) {
             b.box(p, {1, 2, 3}, white);
         },
         36},
        {"solid box", [&](OverlayBuilder& b) { b.solidBox(p, axes, white); }, 36},
        {"oriented box", [&](OverlayBuilder& b) { b.orientedBox(p, axes, 2.0f, white); }, 36},
        {"wire box", [&](OverlayBuilder& b) { b.wireBox(p, axes, 0.05f, white); }, 432},
        {"cylinder between equal points", [&](OverlayBuilder& b) { b.cylinder(p, p, 0.1f, white, 6); }, 0},
        {"cylinder of 0", [&](OverlayBuilder& b) { b.cylinder(p, q, 0.1f, white, 0); }, 0},
        {"cylinder of -3", [&](OverlayBuilder& b) { b.cylinder(p, q, 0.1f, white, -3); }, 0},
        {"cone between equal points", [&](OverlayBuilder& b) { b.cone(q, q, 0.1f, white, 6); }, 0},
        {"cone of 0", [&](OverlayBuilder& b) { b.cone(p, q, 0.1f, white, 0); }, 0},
        {"torus of 0 rings", [&](OverlayBuilder& b) { b.torus(p, q, 1.0f, 0.1f, white, 0, 4); }, 0},
        {"torus of 0 sides", [&](OverlayBuilder& b) { b.torus(p, q, 1.0f, 0.1f, white, 40, 0); }, 0},
        {"torus around no axis", [&](OverlayBuilder& b) { b.torus(p, glm::vec3(0.0f), 1.0f, 0.1f, white, 40, 4); }, 0},
        {"wire box without extent",
         [&](OverlayBuilder& b) {
             // Zero axes put all eight corners at p, so the two ends of an edge coincide, as in
             // the cylinder between equal points.
             const std::array<glm::vec3, 3> none{};
             b.wireBox(p, none, 0.05f, white);
         },
         0},
    };
    for (const Case& c : cases) {
        OverlayGeometry geometry;
        // One vertex is put in beforehand, so a shape that cleared or overwrote the list would
        // miss the expected 1 + count. It also makes the zero cases check that earlier content
        // stays.
        geometry.vertices.push_back({});
        OverlayBuilder builder(geometry, kOverlayTestView);
        c.draw(builder);
        EXPECT_EQ(geometry.vertices.size(), 1 + c.vertices) << c.name << ": appends after what is there";
    }
}

TEST(OverlayShapes, BoxesFollowTheCornerTable)
{
    // Corner k of the box with the axes below is center + signs(k) * (1, 2, 3).
    const glm::vec3 center{10.0f, 20.0f, 30.0f};
    // Corners 0 to 3 go around the face at -Z and 4 to 7 repeat the same round at +Z, so corner k
    // + 4 lies straight across from corner k.
    const std::array<glm::vec3, 8> signs{glm::vec3(-1, -1, -1), glm::vec3(1, -1, -1), glm::vec3(1, 1, -1),
                                         glm::vec3(-1, 1, -1),  glm::vec3(-1, -1, 1), glm::vec3(1, -1, 1),
                                         glm::vec3(1, 1, 1),    glm::vec3(-1, 1, 1)};
    // Two triangles per face, with the faces in the order -Z, +Z, -X, +X, +Y, -Y. Each face
    // therefore owns six consecutive vertices, which the colour checks at the end rely on.
    const std::array<std::array<int, 3>, 12> triangles{{{0, 1, 2},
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
                                                        {4, 1, 0}}};
    const glm::vec4 color{0.0f, 1.0f, 0.0f, 1.0f};

    const std::array<glm::vec3, 3> axes{glm::vec3(1, 0, 0), glm::vec3(0, 2, 0), glm::vec3(0, 0, 3)};
    // Half axes with a scale of 2 must describe the same box as the full axes with no scale.
    // Halving and doubling are exact in binary floating point, so the positions can be compared
    // for equality.
    const std::array<glm::vec3, 3> halfAxes{axes[0] * 0.5f, axes[1] * 0.5f, axes[2] * 0.5f};
    OverlayGeometry box, solid, oriented;
    OverlayBuilder(box, kOverlayTestView).box(center, {1, 2, 3}, color);
    OverlayBuilder(solid, kOverlayTestView).solidBox(center, axes, color);
    OverlayBuilder(oriented, kOverlayTestView).orientedBox(center, halfAxes, 2.0f, color);
    ASSERT_EQ(box.vertices.size(), 36u);
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        for (std::size_t v = 0; v < 3; ++v) {
            // Whole numbers keep the sum exact. Vertex 1 of triangle 0 is corner 1, with signs (1,
            // -1, -1), and so must lie at (11, 18, 27).
            const glm::vec3 corner = center + signs[triangles[t][v]] * glm::vec3(1, 2, 3);
            EXPECT_EQ(box.vertices[t * 3 + v].position, corner) << "triangle " << t << " vertex " << v;
        }
    }
    // The first box has been checked against the table, so it now serves as the reference for the
    // other two ways to draw it.
    for (std::size_t i = 0; i < box.vertices.size(); ++i) {
        EXPECT_EQ(solid.vertices[i].position, box.vertices[i].position);
        EXPECT_EQ(oriented.vertices[i].position, box.vertices[i].position);
        EXPECT_EQ(solid.vertices[i].color, box.vertices[i].color);
    }
    // Looking down -Z: the two faces across Z keep the colour, the side faces are edge-on.
    EXPECT_EQ(box.vertices[0].color, packColor(color));
    // Vertex 12 opens triangle 4, the first on the -X face. Its normal is perpendicular to the
    // view, so the cosine is 0 and green drops to 0.55.
    EXPECT_EQ(box.vertices[12].color, packColor({0.0f, 0.55f, 0.0f, 1.0f}));
}

// Distance of p from the line through a with unit direction d.
float distanceFromAxis(const glm::vec3& p, const glm::vec3& a, const glm::vec3& d)
{
    // Taking away the part along d leaves the perpendicular offset. With a at the origin, d = (1,
    // 0, 0) and p = (3, 4, 0) this leaves (0, 4, 0), a distance of 4. A d that is not of unit
    // length would remove the wrong amount.
    const glm::vec3 along = p - a;
    return glm::length(along - glm::dot(along, d) * d);
}

TEST(OverlayShapes, CylindersAndConesLieOnTheirSurfaces)
{
    const glm::vec4 color{1.0f, 1.0f, 1.0f, 0.5f};
    struct Case {
        const char* name;
        glm::vec3 a, b;
    };
    // The vertical one takes the other helper axis for its perpendicular.
    const std::vector<Case> cases{
        {"horizontal", {0, 0, 0}, {3, 0, 0}},
        {"vertical", {1, 0, 1}, {1, 2, 1}},
        {"slanted", {1, 2, 3}, {-2, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Normalised because distanceFromAxis needs a unit direction, and because t below is then
        // a length in the same units as the distance between the ends.
        const glm::vec3 d = glm::normalize(c.b - c.a);
        OverlayGeometry cylinder;
        OverlayBuilder(cylinder, kOverlayTestView).cylinder(c.a, c.b, 0.25f, color, 8);
        ASSERT_EQ(cylinder.vertices.size(), 48u);
        for (const OverlayVertex& vertex : cylinder.vertices) {
            EXPECT_NEAR(distanceFromAxis(vertex.position, c.a, d), 0.25f, 1e-5f);
            const float t = glm::dot(vertex.position - c.a, d);
            // Each vertex belongs to one of the two end rings: t is near 0 or near the full
            // length, which is 3 for the horizontal case. Together with the radius check this
            // rules out cap centres and points part way along.
            EXPECT_TRUE(std::abs(t) < 1e-4f || std::abs(t - glm::length(c.b - c.a)) < 1e-4f) << t;
        }

        OverlayGeometry cone;
        OverlayBuilder(cone, kOverlayTestView).cone(c.a, c.b, 0.25f, color, 8);
        ASSERT_EQ(cone.vertices.size(), 48u);
        // Six vertices per segment: first the side triangle with the tip last, then the base
        // triangle with the centre last.
        for (std::size_t segment = 0; segment < 8; ++segment) {
            const OverlayVertex* side = &cone.vertices[segment * 6];
            const OverlayVertex* base = side + 3;
            EXPECT_EQ(side[2].position, c.b) << "the side meets at the tip";
            EXPECT_EQ(base[2].position, c.a) << "the base closes at its centre";
            // The base uses the same two rim points as the side but in swapped order. Exact
            // equality means that both triangles share the computed points, so no crack can open
            // along the rim.
            EXPECT_EQ(side[0].position, base[1].position);
            EXPECT_EQ(side[1].position, base[0].position);
            EXPECT_NEAR(distanceFromAxis(side[0].position, c.a, d), 0.25f, 1e-5f);
            // 0.5 * 255 = 127.5 rounds to 128, so neither the shading nor the darker base may
            // touch alpha.
            EXPECT_EQ(packedBytes(base[0].color)[3], 128u) << "alpha unchanged";
        }
    }
    // The base is 20 % darker than the side would be at the same angle: seen face-on it
    // keeps 80 % of the colour.
    OverlayGeometry faceOn;
    // The axis runs along the view, so the base lies in the plane z = 0 and its own shade is 1.
    // Vertex 3 is the first one of the base, after the three of the side.
    OverlayBuilder(faceOn, kOverlayTestView).cone({0, 0, 0}, {0, 0, -1}, 1.0f, color, 4);
    EXPECT_EQ(faceOn.vertices[3].color, packColor({0.8f, 0.8f, 0.8f, 0.5f}));
}

TEST(OverlayShapes, TorusVerticesLieOnTheTube)
{
    const glm::vec3 center{1.0f, -2.0f, 0.5f};
    const glm::vec3 axis = glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f));
    OverlayGeometry geometry;
    // The axis is passed with length 3 on purpose: only its direction may count, and the radii 2
    // and 0.3 must not scale with it.
    OverlayBuilder(geometry, kOverlayTestView).torus(center, axis * 3.0f, 2.0f, 0.3f, glm::vec4(1.0f), 12, 5);
    ASSERT_EQ(geometry.vertices.size(), 6u * 12u * 5u);
    for (const OverlayVertex& vertex : geometry.vertices) {
        const glm::vec3 offset = vertex.position - center;
        const float height = glm::dot(offset, axis);
        const float across = glm::length(offset - height * axis);
        // In the plane through the axis, the tube is a circle of radius 0.3 around a point 2 away
        // from the axis. A vertex on the outer rim has across 2.3 and height 0, which gives 0.3.
        EXPECT_NEAR(std::hypot(across - 2.0f, height), 0.3f, 1e-5f);
    }
}

TEST(OverlayShapes, WireBoxEdgesAreCylindersAlongTheTwelveEdges)
{
    const glm::vec3 center{0.0f, 1.0f, -4.0f};
    const std::array<glm::vec3, 3> axes{glm::vec3(1, 0, 0), glm::vec3(0, 0.5f, 0), glm::vec3(0, 0, 2)};
    OverlayGeometry geometry;
    OverlayBuilder(geometry, kOverlayTestView).wireBox(center, axes, 0.05f, glm::vec4(1.0f));
    // Stops the test if the count is off, since the loops below index up to vertex 431.
    ASSERT_EQ(geometry.vertices.size(), 432u);
    // Edge axis i, then sj, then sk as -1, +1: 36 vertices per edge.
    std::size_t edge = 0;
    for (int i = 0; i < 3; ++i) {
        const glm::vec3& along = axes[i];
        for (const float sj : {-1.0f, 1.0f}) {
            for (const float sk : {-1.0f, 1.0f}) {
                // The other two axes, taken cyclically, pick the edge. For i = 0, sj = -1 and sk =
                // 1 the middle is (0, 0.5, -2), and that is edge 1 in the running count.
                const glm::vec3 middle = center + sj * axes[(i + 1) % 3] + sk * axes[(i + 2) % 3];
                for (std::size_t v = edge * 36; v < (edge + 1) * 36; ++v) {
                    const glm::vec3& p = geometry.vertices[v].position;
                    EXPECT_NEAR(distanceFromAxis(p, middle, glm::normalize(along)), 0.05f, 1e-5f) << "edge " << edge;
                    // Both ends lie one axis length from the middle, such as 0.5 for the Y edges,
                    // so the cylinders stop at the corners and do not overshoot them.
                    EXPECT_NEAR(std::abs(glm::dot(p - middle, glm::normalize(along))), glm::length(along), 1e-5f);
                }
                ++edge;
            }
        }
    }
}

} // namespace
} // namespace orvane::render
