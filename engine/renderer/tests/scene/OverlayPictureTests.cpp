// The overlay in whole frames captured on lavapipe (validation on): the "Overlay"
// pass after FXAA only when the overlay or the game's debug shapes have vertices,
// drawn over the scene without depth test.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/render/OverlayBuilder.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/runtime/DebugDraw.h>
#include <orvane/scene/Scene.h>

#include "scene/ScenePictureTest.h"

namespace orvane::render::test {
namespace {

// A red unit cube 3 m ahead of the camera under a sun from above and behind; its face
// covers the middle third of the picture.
void addLitRedCube(Scene& scene)
{
    addMesh(scene, MeshPrimitive::Cube, {0.0f, 0.5f, -3.0f}, glm::vec3(1.0f), {0.8f, 0.04f, 0.04f});
    const Entity sun = scene.createEntity("Sun");
    scene.registry().emplace<LightComponent>(sun);
    scene.registry().get<TransformComponent>(sun).rotation = {-50.0f, 20.0f, 0.0f};
    scene.updateWorldTransforms();
}

TEST_F(ScenePictureTest, AnOverlayWireBoxBehindTheCubeStillShowsOverIt)
{
    Scene scene("Cube");
    addLitRedCube(scene);
    constexpr std::uint32_t side = 64;
    // A box 6 m ahead, hidden behind the cube for anything depth-tested.
    OverlayGeometry overlay;
    const std::array<glm::vec3, 3> axes{glm::vec3(0.5f, 0, 0), glm::vec3(0, 0.5f, 0), glm::vec3(0, 0, 0.5f)};
    OverlayBuilder(overlay, {0.0f, 0.0f, -1.0f}).wireBox({0.0f, 0.5f, -6.0f}, axes, 0.1f, {0.0f, 1.0f, 0.0f, 1.0f});
    RenderSettings settings;
    // Without shadows: a second frame would find the sun's virtual shadow pages drawn
    // already, and the draw count compared below would differ by more than the overlay.
    settings.shadows = false;

    capture(scene, side, side, settings);
    const std::uint32_t withoutOverlay = renderer->stats().draw.draws;
    settings.overlay = &overlay;
    const CapturedImage image = capture(scene, side, side, settings);
    ASSERT_EQ(image.pixels.size(), side * side * 4u);
    const std::vector<std::string>& passes = sceneRenderer->lastFramePasses();
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes.back(), "Overlay");
    EXPECT_EQ(passes[passes.size() - 2], "FXAA");
    EXPECT_EQ(renderer->stats().draw.draws, withoutOverlay + 1u) << "the overlay adds one draw";

    // Its outline, about 9 pixels across, lies inside the cube's 22-pixel face; its
    // middle stays red.
    int green = 0;
    for (std::uint32_t y = 20; y < 44; ++y) {
        for (std::uint32_t x = 20; x < 44; ++x) {
            const Rgb p = pixel(image, x, y);
            green += p.g > p.r + 100 ? 1 : 0;
        }
    }
    EXPECT_GE(green, 16);
    const Rgb centre = pixel(image, side / 2, side / 2);
    EXPECT_GT(centre.r, centre.g + 60);
    const Rgb outside = pixel(image, 2, side / 2);
    EXPECT_LT(outside.g, outside.b + 20) << "nothing green outside the box";
}

TEST_F(ScenePictureTest, TheOverlayPassRunsOnlyWithOverlayOrDebugVertices)
{
    OverlayGeometry emptyOverlay;
    OverlayGeometry quad;
    OverlayBuilder(quad, {0.0f, 0.0f, -1.0f})
        .quad({-1, 0, -5}, {1, 0, -5}, {1, 1, -5}, {-1, 1, -5}, {1.0f, 0.0f, 1.0f, 1.0f});
    DebugDraw emptyDebug;
    DebugDraw tooShort;
    tooShort.addLine({0, 0.5f, -5}, {0, 0.5f, -5}, glm::vec4(1.0f));
    DebugDraw line;
    line.addLine({-1, 0.5f, -5}, {1, 0.5f, -5}, {1.0f, 0.0f, 1.0f, 1.0f});
    struct Case {
        const char* name;
        const OverlayGeometry* overlay;
        const DebugDraw* debug;
        bool drawn;
    };
    const std::vector<Case> cases{
        {"neither", nullptr, nullptr, false},
        {"empty overlay and debug draw", &emptyOverlay, &emptyDebug, false},
        {"a debug line too short to draw", nullptr, &tooShort, false},
        {"overlay only", &quad, nullptr, true},
        {"debug line only", nullptr, &line, true},
        {"both", &quad, &line, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Empty");
        scene.environment().bloomIntensity = 0.0f;
        RenderSettings settings;
        settings.overlay = c.overlay;
        settings.debugDraw = c.debug;
        const CapturedImage image = capture(scene, 32, 32, settings);
        const std::vector<std::string>& passes = sceneRenderer->lastFramePasses();
        EXPECT_EQ(std::count(passes.begin(), passes.end(), "Overlay"), c.drawn ? 1 : 0);
        EXPECT_EQ(renderer->stats().draw.draws, 2u + 1u + (c.drawn ? 1u : 0u));
        // The magenta reaches the picture's middle row.
        int magenta = 0;
        for (std::uint32_t x = 0; x < 32; ++x) {
            const Rgb p = pixel(image, x, 15);
            magenta += p.r > p.g + 100 && p.b > p.g + 100 ? 1 : 0;
        }
        EXPECT_EQ(magenta > 0, c.drawn) << magenta;
    }
}

} // namespace
} // namespace orvane::render::test
