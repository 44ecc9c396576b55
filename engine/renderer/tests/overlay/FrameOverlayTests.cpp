// The frame's overlay: the caller's geometry followed by the game's debug shapes, and
// how debug lines, boxes and spheres become overlay shapes about one pixel thick.

#include "overlay/FrameOverlay.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <orvane/core/MathUtils.h>
#include <orvane/render/OverlayBuilder.h>
#include <orvane/runtime/DebugDraw.h>
#include <orvane/scene/CameraView.h>

namespace orvane::render {
namespace {

// At the origin looking down -Z, 60 degrees high.
CameraView debugTestCamera()
{
    return makeCameraView(glm::mat4(1.0f), 60.0f, 0.05f, 1.0f);
}

std::size_t debugVertexCount(const DebugDraw& debug, std::uint32_t height = 100)
{
    OverlayGeometry geometry;
    // Counting the output of appendDebugDraw itself includes its dropping of short lines and its
    // vertex budget.
    appendDebugDraw(geometry, debug, debugTestCamera(), height);
    return geometry.vertices.size();
}

TEST(FrameOverlay, IsTheOverlayItselfUnlessDebugShapesFollowIt)
{
    OverlayGeometry overlay;
    OverlayBuilder(overlay, {0, 0, -1}).quad({0, 0, -2}, {1, 0, -2}, {1, 1, -2}, {0, 1, -2}, glm::vec4(1.0f));
    DebugDraw none;
    DebugDraw oneLine;
    oneLine.addLine({0, 0, -5}, {1, 0, -5}, {0, 1, 0, 1});
    const CameraView camera = debugTestCamera();

    RenderSettings settings;
    // Neither pointer has been set yet, so both sources count as absent.
    EXPECT_TRUE(FrameOverlay(settings, camera, 64).vertices().empty()) << "no overlay, no debug draw";
    settings.debugDraw = &none;
    EXPECT_TRUE(FrameOverlay(settings, camera, 64).vertices().empty()) << "an empty debug draw";

    settings.overlay = &overlay;
    {
        const FrameOverlay frame(settings, camera, 64);
        // With nothing to append, the frame points into the caller's vertices, so the overlay must
        // outlive it and stay unchanged while it is in use.
        EXPECT_EQ(frame.vertices().data(), overlay.vertices.data()) << "read in place, not copied";
        EXPECT_EQ(frame.vertices().size(), 6u);
    }

    settings.debugDraw = &oneLine;
    const FrameOverlay both(settings, camera, 64);
    // Now the two sources have to be joined: one quad of 6 vertices, then one line of 36.
    ASSERT_EQ(both.vertices().size(), 6u + 36u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(both.vertices()[i].position, overlay.vertices[i].position) << "the overlay first";
        EXPECT_EQ(both.vertices()[i].color, overlay.vertices[i].color);
    }
    const std::uint32_t line = both.vertices()[6].color;
    // The mask covers the lowest byte, red, and the third byte, blue. Green in between is left out
    // because shading may darken it.
    EXPECT_EQ(line & 0x00FF00FFu, 0u) << "then the green line: no red, no blue";
    // Alpha is in the top byte and stays at full strength, as shading does not touch it.
    EXPECT_EQ(line >> 24, 255u);

    // Debug shapes must not need a caller's overlay to follow.
    settings.overlay = nullptr;
    EXPECT_EQ(FrameOverlay(settings, camera, 64).vertices().size(), 36u) << "debug shapes alone";
}

TEST(DebugDrawOverlay, LinesBoxesAndSpheresBecomeCylindersWireBoxesAndTori)
{
    struct Case {
        const char* name;
        std::vector<DebugDraw::Line> lines;
        std::vector<DebugDraw::Box> boxes;
        std::vector<DebugDraw::Sphere> spheres;
        std::size_t vertices;
    };
    const glm::vec4 red{1, 0, 0, 1};
    // A line is 36 vertices, a box is its 12 edges drawn as lines (12 * 36 = 432), and a sphere is
    // three tori of 960. Lines of 1e-5 or shorter give nothing, and box edges follow the same
    // rule: a box flat in two axes keeps the four edges along the third. A sphere of radius 0 is
    // still drawn, since its tubes keep their thickness.
    const std::vector<Case> cases{
        {"a line", {{{0, 0, -3}, {0, 1, -3}, red}}, {}, {}, 36},
        {"a line 1e-5 long", {{{0, 0, -3}, {1e-5f, 0, -3}, red}}, {}, {}, 0},
        {"a line just over 1e-5 long", {{{0, 0, -3}, {2e-5f, 0, -3}, red}}, {}, {}, 36},
        {"a box", {}, {{{0, 0, -3}, {1, 1, 1}, red}}, {}, 432},
        {"a box without extent", {}, {{{0, 0, -3}, {0, 0, 0}, red}}, {}, 0},
        {"a flat box: only its four edges of length", {}, {{{0, 0, -3}, {1, 0, 0}, red}}, {}, 4 * 36},
        {"a sphere", {}, {}, {{{0, 0, -3}, 1.0f, red}}, 3 * 960},
        {"a sphere of radius 0", {}, {}, {{{0, 0, -3}, 0.0f, red}}, 3 * 960},
        {"one of each",
         {{{0, 0, -3}, {0, 1, -3}, red}},
         {{{0, 0, -3}, {1, 1, 1}, red}},
         {{{0, 0, -3}, 1.0f, red}},
         36 + 432 + 3 * 960},
    };
    for (const Case& c : cases) {
        DebugDraw debug;
        debug.lines = c.lines;
        debug.boxes = c.boxes;
        debug.spheres = c.spheres;
        EXPECT_EQ(debugVertexCount(debug), c.vertices) << c.name;
    }
}

TEST(DebugDrawOverlay, FullListsFromAScriptStopAtTheVertexBudget)
{
    // Full sphere and box lists would make about 66 million vertices: the shapes after
    // the budget is reached are dropped, the earlier ones drawn in list order.
    DebugDraw debug;
    const glm::vec4 red{1, 0, 0, 1};
    // Fills both lists to their limit, the largest amount that the add calls are asked to take.
    for (std::size_t i = 0; i < DebugDraw::kMaxItemsPerList; ++i) {
        debug.addBox({0, 0, -3}, {1, 1, 1}, red);
        debug.addSphere({0, 0, -3}, 1.0f, red);
    }
    OverlayGeometry geometry;
    appendDebugDraw(geometry, debug, debugTestCamera(), 100);
    EXPECT_GE(geometry.vertices.size(), kDebugDrawVertexBudget);
    // A shape begun below the budget is finished, so the total may pass it, but by less than the
    // largest shape, a sphere of 3 * 960 = 2880 vertices.
    EXPECT_LT(geometry.vertices.size(), kDebugDrawVertexBudget + 3 * 960);

    // Within the budget nothing is dropped.
    DebugDraw small;
    small.addBox({0, 0, -3}, {1, 1, 1}, red);
    small.addSphere({0, 0, -3}, 1.0f, red);
    EXPECT_EQ(debugVertexCount(small), 432u + 3 * 960u);
}

TEST(DebugDrawOverlay, StrokesAreAboutOnePixelThickAtTheirDistance)
{
    // 60 degrees over 100 pixels: one pixel is 2 tan(30) / 100 of the distance.
    const float pixel = 2.0f * std::tan(30.0f * kRadiansPerDegree) / 100.0f;
    struct Case {
        const char* name;
        glm::vec3 from, to;
        std::uint32_t height;
        // The expected distance of the cylinder's vertices from the line's axis.
        float radius;
    };
    // The distance is taken at the line's midpoint: from -4 to -16 it is 10, which gives the same
    // radius as the first case. A height of 1 makes a pixel 100 times as large as at height 100.
    // At 0.1 m a pixel is only about 0.00115, so the lower limit of 0.002 applies.
    const std::vector<Case> cases{
        {"10 m away", {-1, 0, -10}, {1, 0, -10}, 100, 10.0f * pixel},
        {"measured at the midpoint", {0, 0, -4}, {0, 0, -16}, 100, 10.0f * pixel},
        {"a frame of height 0 counts as 1", {-1, 0, -10}, {1, 0, -10}, 0, 100.0f * 10.0f * pixel},
        {"close by: never thinner than 2 mm", {-0.1f, 0, -0.1f}, {0.1f, 0, -0.1f}, 100, 0.002f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugDraw debug;
        debug.addLine(c.from, c.to, glm::vec4(1.0f));
        OverlayGeometry geometry;
        appendDebugDraw(geometry, debug, debugTestCamera(), c.height);
        ASSERT_EQ(geometry.vertices.size(), 36u);
        const glm::vec3 d = glm::normalize(c.to - c.from);
        for (const OverlayVertex& vertex : geometry.vertices) {
            const glm::vec3 along = vertex.position - c.from;
            // Taking away the part that runs along the line leaves the perpendicular offset, whose
            // length is the radius. The tolerance scales with it because the expected radii range
            // from 0.002 to over 11.
            EXPECT_NEAR(glm::length(along - glm::dot(along, d) * d), c.radius, c.radius * 1e-4f);
        }
    }

    // A sphere's tori have the thickness at its centre as their tube radius.
    DebugDraw sphere;
    // A radius of 0 shrinks the rings to the centre, so each vertex lies exactly one tube radius
    // away from it and the thickness can be measured directly.
    sphere.addSphere({0, 0, -10}, 0.0f, glm::vec4(1.0f));
    OverlayGeometry geometry;
    appendDebugDraw(geometry, sphere, debugTestCamera(), 100);
    for (const OverlayVertex& vertex : geometry.vertices) {
        EXPECT_NEAR(glm::length(vertex.position - glm::vec3(0, 0, -10)), 10.0f * pixel, 1e-5f);
    }
}

TEST(DebugDrawOverlay, ShadesByTheCameraForwardDirection)
{
    // A camera turned and tilted: a line straight ahead of it is seen along its length,
    // so every side face of its cylinder is edge-on (55 %).
    const glm::mat4 world = glm::rotate(
        glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(2, 1, 0)), glm::radians(70.0f), glm::vec3(0, 1, 0)),
        glm::radians(-35.0f), glm::vec3(1, 0, 0));
    const CameraView camera = makeCameraView(world, 60.0f, 0.05f, 1.0f);
    // The fourth component of 0 makes this a direction, so the camera's rotation applies but its
    // translation does not.
    const glm::vec3 forward = glm::normalize(glm::vec3(world * glm::vec4(0, 0, -1, 0)));
    DebugDraw debug;
    // Starting at the camera's position keeps the line on its view axis, from 5 to 6 units ahead.
    debug.addLine(camera.position + forward * 5.0f, camera.position + forward * 6.0f, glm::vec4(1.0f));
    OverlayGeometry geometry;
    appendDebugDraw(geometry, debug, camera, 100);
    ASSERT_EQ(geometry.vertices.size(), 36u);
    for (const OverlayVertex& vertex : geometry.vertices) {
        // The line is white, so the colour is the shade alone. Shading by a fixed world axis in
        // place of the camera's forward direction would give the faces differing values here.
        EXPECT_EQ(vertex.color, packColor({0.55f, 0.55f, 0.55f, 1.0f}));
    }
}

} // namespace
} // namespace orvane::render
