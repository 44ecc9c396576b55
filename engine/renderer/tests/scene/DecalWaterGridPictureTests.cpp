// Whole frames with decals, water and the editor grid, captured on lavapipe with
// validation on: each pass runs only with something to draw and adds its draws, a
// decal darkens exactly the scene inside its box, water covers only where it lies,
// and the grid shows on the ground. Bloom and FXAA are off where pixels outside an
// effect must stay byte for byte the same, since both spread light to neighbours.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/matrix.hpp>
#include <gtest/gtest.h>

#include <orvane/scene/WorldComponents.h>

#include "scene/ScenePictureTest.h"

namespace orvane::render::test {
namespace {

Entity addDecal(Scene& scene, const glm::vec3& position, const glm::vec3& rotation, const glm::vec3& scale,
                const glm::vec3& color)
{
    const Entity entity = scene.createEntity("Decal");
    scene.registry().emplace<DecalComponent>(entity).color = color;
    TransformComponent& transform = scene.registry().get<TransformComponent>(entity);
    transform.position = position;
    transform.rotation = rotation;
    transform.scale = scale;
    return entity;
}

Entity addWater(Scene& scene, const glm::vec3& position, float width, float length)
{
    const Entity entity = scene.createEntity("Water");
    WaterComponent& water = scene.registry().emplace<WaterComponent>(entity);
    water.width = width;
    water.length = length;
    scene.registry().get<TransformComponent>(entity).position = position;
    return entity;
}

void addSun(Scene& scene)
{
    const Entity sun = scene.createEntity("Sun");
    scene.registry().emplace<LightComponent>(sun);
    scene.registry().get<TransformComponent>(sun).rotation = {-60.0f, 30.0f, 0.0f};
}

// Settings and environment under which every pixel is its own: no bloom, no FXAA.
RenderSettings perPixelSettings(Scene& scene)
{
    scene.environment().bloomIntensity = 0.0f;
    RenderSettings settings;
    settings.fxaa = false;
    return settings;
}

bool samePixel(const CapturedImage& a, const CapturedImage& b, std::uint32_t x, std::uint32_t y)
{
    const std::size_t at = (std::size_t(y) * a.width + x) * 4;
    return std::equal(a.pixels.begin() + std::ptrdiff_t(at), a.pixels.begin() + std::ptrdiff_t(at + 4),
                      b.pixels.begin() + std::ptrdiff_t(at));
}

TEST_F(ScenePictureTest, DecalWaterAndGridPassesRunOnlyWithSomethingToDrawAndCountTheirDraws)
{
    struct Case {
        const char* name;
        std::vector<glm::vec3> decals;
        std::vector<glm::vec3> water;
        bool grid;
        std::vector<std::string> after; // those of these passes that follow "Opaque"
        std::uint32_t addedDraws;
    };
    const glm::vec3 ahead{0.0f, 0.0f, -3.0f};
    const glm::vec3 behind{0.0f, 0.0f, 5.0f};
    const std::vector<Case> cases{
        {"nothing", {}, {}, false, {}, 0},
        {"a decal ahead", {ahead}, {}, false, {"Decals"}, 1},
        {"a decal behind the camera", {behind}, {}, false, {}, 0},
        {"two water surfaces", {}, {ahead, {0.0f, 0.0f, -9.0f}}, false, {"Water"}, 2},
        {"a water surface behind the camera", {}, {behind}, false, {}, 0},
        {"the grid", {}, {}, true, {"Grid"}, 1},
        {"all three", {ahead, ahead}, {ahead}, true, {"Decals", "Water", "Grid"}, 4},
    };
    std::uint32_t baseDraws = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Surfaces");
        addMesh(scene, MeshPrimitive::Cube, {0.0f, 0.5f, -3.0f}, glm::vec3(1.0f), {0.5f, 0.5f, 0.5f});
        for (const glm::vec3& at : c.decals) {
            addDecal(scene, at, glm::vec3(0.0f), glm::vec3(1.0f), {0.2f, 0.2f, 0.2f});
        }
        for (const glm::vec3& at : c.water) {
            addWater(scene, at, 2.0f, 2.0f);
        }
        scene.updateWorldTransforms();
        RenderSettings settings;
        settings.showGrid = c.grid;
        capture(scene, 32, 32, settings);

        const std::vector<std::string>& passes = sceneRenderer->lastFramePasses();
        const auto opaque = std::find(passes.begin(), passes.end(), "Opaque");
        ASSERT_NE(opaque, passes.end());
        const auto next = std::find_if(opaque + 1, passes.end(), [](const std::string& name) {
            return name != "Decals" && name != "Water" && name != "Grid";
        });
        EXPECT_EQ(std::vector<std::string>(opaque + 1, next), c.after);
        const std::uint32_t draws = renderer->stats().draw.draws;
        if (c.after.empty() && !c.grid && c.decals.empty() && c.water.empty()) {
            baseDraws = draws;
        }
        EXPECT_EQ(draws, baseDraws + c.addedDraws);
    }
}

TEST_F(ScenePictureTest, ADarkDecalOnAWhitePlaneDarkensExactlyThePixelsInsideItsBox)
{
    constexpr std::uint32_t side = 64;
    Scene scene("Decal");
    addMesh(scene, MeshPrimitive::Plane, glm::vec3(0.0f), glm::vec3(20.0f), glm::vec3(1.0f));
    addSun(scene);
    scene.updateWorldTransforms();
    const RenderSettings settings = perPixelSettings(scene);
    // Straight down from 4 m above the plane.
    const glm::vec3 eye{0.0f, 4.0f, 0.0f};
    const CameraView camera = makeCameraView(
        glm::inverse(glm::lookAt(eye, glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f))), 60.0f, 0.05f, 1.0f);
    const CapturedImage plain = capture(scene, camera, side, side, settings);

    // A turned, stretched box standing in the plane.
    const Entity decal =
        addDecal(scene, {0.3f, 0.0f, -0.2f}, {0.0f, 30.0f, 0.0f}, {1.5f, 1.0f, 1.0f}, {0.1f, 0.1f, 0.1f});
    scene.updateWorldTransforms();
    const CapturedImage decorated = capture(scene, camera, side, side, settings);
    ASSERT_EQ(decorated.pixels.size(), plain.pixels.size());
    ASSERT_EQ(std::count(sceneRenderer->lastFramePasses().begin(), sceneRenderer->lastFramePasses().end(), "Decals"),
              1);

    // Whether the view ray through a point of the image (in pixels) meets the plane
    // inside the box's footprint.
    const glm::mat4 toWorld = glm::inverse(camera.projection * camera.view);
    const glm::mat4 toBox = glm::inverse(scene.worldMatrix(decal));
    const auto insideBox = [&](float x, float y) {
        const glm::vec2 ndc = glm::vec2(x, y) / float(side) * 2.0f - 1.0f;
        const glm::vec4 far = toWorld * glm::vec4(ndc, 0.5f, 1.0f);
        const glm::vec3 direction = glm::vec3(far) / far.w - eye;
        const glm::vec3 hit = eye + direction * (-eye.y / direction.y);
        const glm::vec3 local = glm::vec3(toBox * glm::vec4(hit, 1.0f));
        return std::abs(local.x) <= 0.5f && std::abs(local.z) <= 0.5f;
    };
    int inside = 0;
    int outside = 0;
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::array<bool, 4> corners{insideBox(float(x), float(y)), insideBox(float(x + 1), float(y)),
                                              insideBox(float(x), float(y + 1)), insideBox(float(x + 1), float(y + 1))};
            const auto in = std::count(corners.begin(), corners.end(), true);
            if (in == 4) {
                ++inside;
                const Rgb before = pixel(plain, x, y);
                const Rgb after = pixel(decorated, x, y);
                EXPECT_LT(after.r, before.r * 6 / 10) << "inside at " << x << ", " << y;
                EXPECT_LT(after.g, before.g * 6 / 10) << "inside at " << x << ", " << y;
                EXPECT_LT(after.b, before.b * 6 / 10) << "inside at " << x << ", " << y;
            } else if (in == 0) {
                ++outside;
                EXPECT_TRUE(samePixel(plain, decorated, x, y)) << "outside at " << x << ", " << y;
            }
        }
    }
    // The box covers about 1.5 m x 1 m of the 4.6 m the picture shows across.
    EXPECT_GT(inside, 200);
    EXPECT_GT(outside, 3000);
}

TEST_F(ScenePictureTest, WaterChangesThePixelsWhereItLiesAndLeavesTheSkyUntouched)
{
    constexpr std::uint32_t side = 64;
    Scene scene("Water");
    addSun(scene);
    scene.updateWorldTransforms();
    const RenderSettings settings = perPixelSettings(scene);
    const CapturedImage sky = capture(scene, side, side, settings);

    // 4 m x 4 m of water from 2 m to 6 m ahead, below the camera at 0.5 m.
    addWater(scene, {0.0f, 0.0f, -4.0f}, 4.0f, 4.0f);
    scene.updateWorldTransforms();
    const CapturedImage water = capture(scene, side, side, settings);
    ASSERT_EQ(water.pixels.size(), sky.pixels.size());

    // The camera looks at the horizon: the upper half is sky above any wave.
    for (std::uint32_t y = 0; y < side / 2; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            ASSERT_TRUE(samePixel(sky, water, x, y)) << "sky at " << x << ", " << y;
        }
    }
    // Below the water's near edge (2 m ahead, 14 rows below the horizon) the ground
    // colour of the sky stays too.
    for (const std::uint32_t x : {0u, side / 2, side - 1}) {
        EXPECT_TRUE(samePixel(sky, water, x, side - 1)) << "below the near edge at " << x;
    }
    // The middle of the surface, 4 m ahead: 7 rows below the horizon.
    const Rgb before = pixel(sky, side / 2, side / 2 + 7);
    const Rgb after = pixel(water, side / 2, side / 2 + 7);
    EXPECT_GT(std::abs(after.r - before.r) + std::abs(after.g - before.g) + std::abs(after.b - before.b), 30);
}

TEST_F(ScenePictureTest, TheGridShowsOnTheGroundOnlyWhenAskedFor)
{
    constexpr std::uint32_t side = 64;
    Scene scene("Grid");
    addSun(scene);
    scene.updateWorldTransforms();
    RenderSettings settings = perPixelSettings(scene);
    const CapturedImage without = capture(scene, side, side, settings);
    settings.showGrid = true;
    const CapturedImage with = capture(scene, side, side, settings);
    ASSERT_EQ(with.pixels.size(), without.pixels.size());

    int changedBelow = 0;
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const bool same = samePixel(without, with, x, y);
            if (y < side / 2) {
                EXPECT_TRUE(same) << "above the horizon at " << x << ", " << y;
            } else if (!same) {
                ++changedBelow;
            }
        }
    }
    EXPECT_GT(changedBelow, 50);
}

} // namespace
} // namespace orvane::render::test
