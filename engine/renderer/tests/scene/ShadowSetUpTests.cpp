// The shadow part of the scene renderer's frame set-up: which sun technique runs,
// the cascade and local-view constants, the shadow indices the light records carry
// when they are uploaded, and the culled draws kept as shadow casters.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/frame/FrameResources.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

#include "RenderContextTest.h"
#include "gpu/GpuDeviceTest.h"
#include "scene/SceneRenderer.h"

namespace orvane::render::test {
namespace {

using ShadowSetUpTest = RenderContextTest;

// Sets only the local transform. The caller has to run updateWorldTransforms once the lights are
// in place.
void addShadowSetUpLight(Scene& scene, LightType type, const glm::vec3& position, bool castShadows)
{
    const Entity entity = scene.createEntity("Light");
    LightComponent& light = scene.registry().emplace<LightComponent>(entity);
    light.type = type;
    light.castShadows = castShadows;
    scene.registry().get<TransformComponent>(entity).position = position;
}

// A sun, a shadowed point light 3 m away, a shadowed spot light 8 m away and a cube
// behind the camera, which looks down -Z from the origin.
void buildShadowSetUpScene(Scene& scene)
{
    // castShadows is false on the sun, and the first test still expects sun shadows: that flag
    // matters here for the point and spot lights.
    addShadowSetUpLight(scene, LightType::Directional, {}, false);
    // The farther light is created first, so the nearest-first order the test expects can't come
    // from creation order by chance.
    addShadowSetUpLight(scene, LightType::Spot, {0.0f, 0.0f, -8.0f}, true);
    addShadowSetUpLight(scene, LightType::Point, {0.0f, 0.0f, -3.0f}, true);
    const Entity cube = scene.createEntity("Cube");
    scene.registry().emplace<MeshRendererComponent>(cube).mesh = MeshPrimitive::Cube;
    // Behind a camera that looks down -Z, so the cube is culled from view but can still throw a
    // shadow into it.
    scene.registry().get<TransformComponent>(cube).position = {0.0f, 0.0f, 6.0f};
    scene.updateWorldTransforms();
}

// Runs setUpFrame alone, without drawing, and follows the shadow choices from the settings through
// the constants and light records to the buffer the shaders read.
TEST_F(ShadowSetUpTest, CascadesAndLocalViewsFillTheConstantsAndTheUploadedLightRecords)
{
    Scene scene("Shadows");
    buildShadowSetUpScene(scene);
    // With the virtual shadow map off, the sun has to use cascades.
    scene.environment().virtualShadowMaps = false;
    SceneRenderer renderer(*context);
    FrameResources frame;
    RenderSettings settings;
    settings.shadowResolution = 256;
    // The identity matrix puts the camera at the origin, looking down -Z.
    const CameraView camera = makeCameraView(glm::mat4(1.0f), 60.0f, 0.1f, 1.0f);
    const SceneFrame prepared = renderer.setUpFrame(frame, scene, camera, settings, {16, 16}, 0.0);

    EXPECT_TRUE(prepared.sunShadows);
    EXPECT_FALSE(prepared.virtualShadows);
    EXPECT_EQ(prepared.cascadeTile, 256u);
    const FrameConstants& constants = prepared.constants;
    // Tiles of 256 make an atlas 512 wide, two tiles to a side, which appears here as its size and
    // as the step of one texel, 1 / 512.
    EXPECT_EQ(constants.shadowMode, glm::vec4(1.0f, 1.0f, 1.0f / 512.0f, 512.0f));
    EXPECT_EQ(constants.lightCounts.y, 0u) << "the sun is the first directional light";
    EXPECT_NE(constants.cascadeViewProjection[0], glm::mat4(0.0f));

    ASSERT_EQ(prepared.localShadowViews.size(), 7u) << "six for the point light, one for the spot light";
    EXPECT_EQ(constants.localShadows.x, 1.0f);
    // View 6 is the last one and belongs to the spot light, so this also covers the end of the
    // array.
    EXPECT_EQ(constants.localShadowViewProjection[6], prepared.localShadowViews[6].viewProjection);
    const std::vector<GpuLight>& lights = prepared.lights.local;
    ASSERT_EQ(lights.size(), 2u);
    for (const GpuLight& light : lights) {
        const bool point = light.directionType.w == static_cast<float>(LightType::Point);
        // Holds the index of the light's first view. The point light at 3 m takes views 0 to 5,
        // which leaves view 6 for the spot light at 8 m.
        EXPECT_EQ(light.spotShadow.z, point ? 0.0f : 6.0f) << "nearest first";
    }
    // Reads the buffer back from the GPU. Had the records been uploaded before the view indices
    // were written into them, the bytes would differ.
    const auto uploaded = gpu::test::readBuffer(*context->gpu(), frame.framePointLights.buffer, 2 * sizeof(GpuLight));
    EXPECT_EQ(std::memcmp(uploaded.data(), lights.data(), uploaded.size()), 0) << "uploaded with their views";

    EXPECT_TRUE(prepared.keepCulledObjects);
    EXPECT_EQ(prepared.draws->visible.size(), 0u) << "the cube is behind the camera";
    EXPECT_EQ(prepared.draws->shadowCasters.size(), 1u) << "and still casts";
}

// The same scene with shadows off: each field that carries shadow data has to hold its neutral
// value, so nothing is left for a shader to sample.
TEST_F(ShadowSetUpTest, WithoutShadowsNoViewsNoCascadesAndNoCastersAreKept)
{
    Scene scene("Shadows");
    buildShadowSetUpScene(scene);
    SceneRenderer renderer(*context);
    FrameResources frame;
    RenderSettings settings;
    settings.shadows = false;
    const CameraView camera = makeCameraView(glm::mat4(1.0f), 60.0f, 0.1f, 1.0f);
    const SceneFrame prepared = renderer.setUpFrame(frame, scene, camera, settings, {16, 16}, 0.0);

    EXPECT_FALSE(prepared.sunShadows);
    EXPECT_EQ(prepared.cascadeTile, 0u);
    EXPECT_TRUE(prepared.localShadowViews.empty());
    // A marker is needed because 0 is a valid index, that of the first directional light.
    EXPECT_EQ(prepared.constants.lightCounts.y, kNoShadowedSun);
    EXPECT_EQ(prepared.constants.shadowMode, glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(prepared.constants.localShadows, glm::vec4(0.0f));
    for (const GpuLight& light : prepared.lights.local) {
        // Negative because view 0 is a real view; a zero here would point the light at it.
        EXPECT_EQ(light.spotShadow.z, -1.0f);
    }
    EXPECT_FALSE(prepared.keepCulledObjects);
    // The culled cube is dropped altogether, as no shadow pass would draw it.
    EXPECT_TRUE(prepared.draws->shadowCasters.empty());
}

} // namespace
} // namespace orvane::render::test
