// Shadows in whole frames captured on lavapipe with validation on: which shadow
// passes and images a frame gets under which settings, and that a caster darkens
// the floor on its far side from the sun or from a shadowed spot light.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <orvane/render/Renderer.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "RenderContextTest.h"
#include "scene/SceneRenderer.h"

namespace orvane::render::test {
namespace {

bool namesInclude(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Settings small enough for lavapipe, with nothing but the shadows darkening the floor.
RenderSettings shadowTestSettings()
{
    RenderSettings settings;
    settings.shadowResolution = 256;
    settings.ssao = false;
    settings.bloom = false;
    settings.fxaa = false;
    return settings;
}

class ShadowPictureTest : public RenderContextTest {
protected:
    static constexpr std::uint32_t kWidth = 96;
    static constexpr std::uint32_t kHeight = 64;

    void SetUp() override
    {
        RenderContextTest::SetUp();
        ASSERT_TRUE(context);
        auto builder = std::make_unique<SceneRenderer>(*context);
        sceneRenderer = builder.get();
        renderer = std::make_unique<Renderer>(*context, std::move(builder));
        // Above and in front of the cube, looking down at it.
        camera = makeCameraView(glm::inverse(glm::lookAt(glm::vec3(0.0f, 4.0f, 1.0f), kCubeBase, {0.0f, 1.0f, 0.0f})),
            60.0f, 0.05f, float(kWidth) / float(kHeight));
    }
    void TearDown() override
    {
        renderer.reset();
        RenderContextTest::TearDown();
    }

    // A grey unit cube on a grey floor; the scene's sun, when asked for, comes low
    // from +X, so the cube's shadow falls towards -X.
    void buildCubeOnFloor(Scene& scene, bool sun)
    {
        scene.environment().virtualShadowMaps = false;
        addMesh(scene, MeshPrimitive::Cube, kCubeBase + glm::vec3(0.0f, 0.5f, 0.0f), glm::vec3(1.0f));
        addMesh(scene, MeshPrimitive::Plane, kCubeBase, glm::vec3(20.0f));
        if (sun) {
            sunLight = scene.createEntity("Sun");
            scene.registry().emplace<LightComponent>(sunLight);
            scene.registry().get<TransformComponent>(sunLight).rotation = {-25.0f, 90.0f, 0.0f};
        }
        scene.updateWorldTransforms();
    }

    static void addMesh(Scene& scene, MeshPrimitive primitive, const glm::vec3& position, const glm::vec3& scale)
    {
        const Entity entity = scene.createEntity(std::string(toString(primitive)));
        MeshRendererComponent& mesh = scene.registry().emplace<MeshRendererComponent>(entity);
        mesh.mesh = primitive;
        mesh.baseColor = {0.6f, 0.6f, 0.6f};
        TransformComponent& transform = scene.registry().get<TransformComponent>(entity);
        transform.position = position;
        transform.scale = scale;
    }

    // A light above the cube on its +X side, shining down past it towards -X.
    static Entity addLocalLight(Scene& scene, LightType type, bool castShadows)
    {
        const Entity entity = scene.createEntity("Lamp");
        LightComponent& light = scene.registry().emplace<LightComponent>(entity);
        light.type = type;
        light.intensity = 30.0f;
        light.castShadows = castShadows;
        TransformComponent& transform = scene.registry().get<TransformComponent>(entity);
        transform.position = kCubeBase + glm::vec3(2.5f, 2.0f, 0.0f);
        transform.rotation = {-26.6f, 90.0f, 0.0f};
        scene.updateWorldTransforms();
        return entity;
    }

    // The direction the light of `entity` shines, as the renderer derives it.
    static glm::vec3 shineDirection(const Scene& scene, Entity entity)
    {
        const glm::mat4& world = scene.registry().get<WorldTransformComponent>(entity).matrix;
        return glm::normalize(glm::vec3(world * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f)));
    }

    CapturedImage capture(const Scene& scene, const RenderSettings& settings)
    {
        auto image = renderer->capture(scene, camera, {kWidth, kHeight}, settings);
        EXPECT_TRUE(image.has_value()) << image.error().message;
        return image.value_or(CapturedImage{});
    }

    // Brightness (r + g + b) of the pixel showing the floor point `world`.
    int floorBrightness(const CapturedImage& image, const glm::vec3& world) const
    {
        const glm::vec4 clip = camera.projection * camera.view * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        const auto x = static_cast<std::uint32_t>((ndc.x * 0.5f + 0.5f) * float(kWidth));
        const auto y = static_cast<std::uint32_t>((ndc.y * 0.5f + 0.5f) * float(kHeight));
        EXPECT_LT(x, kWidth);
        EXPECT_LT(y, kHeight);
        const std::size_t at = (std::size_t(std::min(y, kHeight - 1)) * kWidth + std::min(x, kWidth - 1)) * 4;
        return image.pixels.at(at) + image.pixels.at(at + 1) + image.pixels.at(at + 2);
    }

    const SceneDrawStats& stats() const { return renderer->stats().draw; }

    static constexpr glm::vec3 kCubeBase{0.0f, 0.0f, -3.0f};
    CameraView camera;
    Entity sunLight = nullEntity;
    SceneRenderer* sceneRenderer = nullptr;
    std::unique_ptr<Renderer> renderer;
};

TEST_F(ShadowPictureTest, SunCascadesRunOnlyWithASunShadowsOnAndAResolutionAndDistance)
{
    struct Case {
        const char* name;
        bool sun;
        bool shadows;
        std::uint32_t resolution;
        float distance;
        bool virtualShadows; // the scene asks for the virtual shadow map
        bool cascades;
    };
    const std::vector<Case> cases{
        {"sun, defaults", true, true, 256, 50.0f, false, true},
        {"no sun", false, true, 256, 50.0f, false, false},
        {"shadows off", true, false, 256, 50.0f, false, false},
        {"resolution 0", true, true, 0, 50.0f, false, false},
        {"distance 0", true, true, 256, 0.0f, false, false},
        {"the virtual shadow map instead", true, true, 256, 50.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Shadows");
        buildCubeOnFloor(scene, c.sun);
        scene.environment().virtualShadowMaps = c.virtualShadows;
        RenderSettings settings = shadowTestSettings();
        settings.shadows = c.shadows;
        settings.shadowResolution = c.resolution;
        settings.shadowDistance = c.distance;
        capture(scene, settings);
        const std::vector<std::string>& passes = sceneRenderer->lastFramePasses();
        EXPECT_EQ(namesInclude(passes, "SunShadow"), c.cascades);
        EXPECT_EQ(namesInclude(sceneRenderer->lastFrameImages(), "SunShadowAtlas"), c.cascades);
        EXPECT_EQ(stats().sunShadowsUsed, c.cascades ? 1 : 0);
        EXPECT_FALSE(namesInclude(passes, "LocalShadows"));
        if (c.cascades) {
            EXPECT_EQ(passes.front(), "SunShadow") << "shadows come before the depth pre-pass";
        }
    }
}

TEST_F(ShadowPictureTest, ACubeUnderALowSunDarkensTheFloorOnItsFarSide)
{
    Scene scene("Shadows");
    buildCubeOnFloor(scene, true);
    const glm::vec3 sun = shineDirection(scene, sunLight);
    ASSERT_LT(sun.x, -0.8f) << "the sun shines towards -X";
    ASSERT_LT(sun.y, -0.2f);
    const glm::vec3 across = glm::normalize(glm::vec3(sun.x, 0.0f, sun.z));
    const glm::vec3 shadowSide = kCubeBase + across * 1.2f;
    const glm::vec3 sunSide = kCubeBase - across * 1.2f;

    RenderSettings settings = shadowTestSettings();
    settings.shadows = false;
    const CapturedImage unshadowed = capture(scene, settings);
    const std::uint32_t drawsWithout = stats().draws;
    EXPECT_NEAR(floorBrightness(unshadowed, shadowSide), floorBrightness(unshadowed, sunSide), 30)
        << "without shadows the flat floor is lit alike on both sides";

    settings.shadows = true;
    const CapturedImage shadowed = capture(scene, settings);
    EXPECT_EQ(stats().sunShadowsUsed, 1);
    EXPECT_EQ(stats().draws, drawsWithout + 8) << "the cube and the floor in each of the four cascades";

    // The shadow takes away (nearly) all the sun gives: the floor there is lit by the
    // ambient light alone, as in the same scene without a sun.
    Scene sunless("No sun");
    buildCubeOnFloor(sunless, false);
    const int ambient = floorBrightness(capture(sunless, settings), shadowSide);
    const int dark = floorBrightness(shadowed, shadowSide);
    const int lit = floorBrightness(shadowed, sunSide);
    EXPECT_LT(dark - ambient, (lit - ambient) / 4) << "ambient " << ambient << ", dark " << dark << ", lit " << lit;
    EXPECT_NEAR(lit, floorBrightness(unshadowed, sunSide), 30) << "the sunny side keeps its light";

    // The eight cascade draws reach a threshold of 8 but the two visible draws do not:
    // only the cascades record in parallel, into the same picture.
    settings.parallelThreshold = 9;
    const CapturedImage serial = capture(scene, settings);
    EXPECT_EQ(stats().parallelRecording, 0);
    settings.parallelThreshold = 8;
    const CapturedImage parallel = capture(scene, settings);
    EXPECT_EQ(stats().parallelRecording, 1);
    EXPECT_EQ(parallel.pixels, serial.pixels);
}

TEST_F(ShadowPictureTest, LocalShadowsRunOnlyForShadowedPointAndSpotLights)
{
    struct Case {
        const char* name;
        LightType type;
        bool castShadows;
        bool shadows;
        bool pass;
    };
    const std::vector<Case> cases{
        {"shadowed spot light", LightType::Spot, true, true, true},
        {"shadowed point light", LightType::Point, true, true, true},
        {"spot light without shadows", LightType::Spot, false, true, false},
        {"shadows off", LightType::Point, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Lamp");
        buildCubeOnFloor(scene, false);
        addLocalLight(scene, c.type, c.castShadows);
        RenderSettings settings = shadowTestSettings();
        settings.shadows = c.shadows;
        capture(scene, settings);
        const std::vector<std::string>& passes = sceneRenderer->lastFramePasses();
        EXPECT_EQ(namesInclude(passes, "LocalShadows"), c.pass);
        EXPECT_EQ(namesInclude(sceneRenderer->lastFrameImages(), "LocalShadowAtlas"), c.pass);
        EXPECT_FALSE(namesInclude(passes, "SunShadow"));
        EXPECT_EQ(stats().sunShadowsUsed, 0);
    }
}

TEST_F(ShadowPictureTest, AShadowedSpotOrPointLightDarkensTheFloorBehindACube)
{
    const glm::vec3 behind = kCubeBase + glm::vec3(-1.2f, 0.0f, 0.0f);
    const glm::vec3 inFront = kCubeBase + glm::vec3(1.2f, 0.0f, 0.0f);
    const RenderSettings settings = shadowTestSettings();
    Scene unlit("Dark");
    buildCubeOnFloor(unlit, false);
    const int ambient = floorBrightness(capture(unlit, settings), behind);

    struct Case {
        const char* name;
        LightType type;
        std::uint32_t viewDraws; // the cube and the floor in the views that see them
    };
    const std::vector<Case> cases{{"spot light", LightType::Spot, 2}, {"point light", LightType::Point, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene("Lamp");
        buildCubeOnFloor(scene, false);
        const Entity lamp = addLocalLight(scene, c.type, false);
        const CapturedImage open = capture(scene, settings);
        const std::uint32_t drawsWithout = stats().draws;
        ASSERT_GT(floorBrightness(open, behind), ambient + 60) << "the lamp lights the floor behind the cube";

        scene.registry().get<LightComponent>(lamp).castShadows = true;
        const CapturedImage shadowed = capture(scene, settings);
        EXPECT_TRUE(namesInclude(sceneRenderer->lastFramePasses(), "LocalShadows"));
        EXPECT_EQ(stats().draws, drawsWithout + c.viewDraws);
        const int dark = floorBrightness(shadowed, behind);
        EXPECT_LT(dark - ambient, (floorBrightness(open, behind) - ambient) / 4)
            << "ambient " << ambient << ", dark " << dark;
        EXPECT_NEAR(floorBrightness(shadowed, inFront), floorBrightness(open, inFront), 30) << "in front of the cube";
    }
}

} // namespace
} // namespace orvane::render::test
