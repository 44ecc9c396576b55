/*
 * Checks the numbers the renderer hands to its shaders for a frame: the records' defaults, the
 * lights taken from a scene, and the camera, sun-shaft, focus and environment values after
 * clamping. Each test starts from a default FrameConstants, lets one or more of the fill functions
 * write into it, and compares the fields. Tests that gather lights from a scene first update its
 * world transforms. The sun-shaft and depth-of-field tests also pass the filled values to the
 * functions that decide whether the pass runs, so clamping and decision are checked together.
 */
#include "scene/FrameData.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include <orvane/frame/GpuObject.h>
#include <orvane/passes/DepthOfFieldPass.h>
#include <orvane/passes/SunShaftsPass.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane::render {
namespace {

// Looks at bytes, not at float values, so a -0.0f would fail because its sign bit is set. A length
// of 0 gives true.
bool allZero(const void* data, std::size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    return true;
}

Entity addLight(Scene& scene, LightType type, float intensity, float spotAngle = 35.0f, glm::vec3 rotation = {})
{
    const Entity entity = scene.createEntity("Light");
    LightComponent& light = scene.registry().emplace<LightComponent>(entity);
    light.type = type;
    light.intensity = intensity;
    light.spotAngle = spotAngle;
    scene.registry().get<TransformComponent>(entity).rotation = rotation;
    return entity;
}

TEST(FrameDataTest, RecordDefaultsAreTheShadersNeutralValues)
{
    const FrameConstants constants;
    const glm::mat4 identity(1.0f);
    for (const glm::mat4* m : {&constants.view, &constants.projection, &constants.viewProjection,
                               &constants.inverseViewProjection, &constants.virtualLightRotation}) {
        EXPECT_EQ(*m, identity);
    }
    EXPECT_EQ(constants.grading, glm::vec4(1.0f, 1.0f, 0.0f, 0.0f));
    for (const GpuLight& light : constants.directionalLights) {
        EXPECT_EQ(light.spotShadow, glm::vec4(-1.0f, -1.0f, -1.0f, 0.0f));
        // Covers the light's first 48 bytes, the size of three vec4, as one block; spotShadow is
        // compared separately because its default is not zero.
        EXPECT_TRUE(allZero(&light, 48));
    }
    // Everything between the camera matrices and the grading, and between the grading
    // and the virtual-shadow rotation, is 0.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&constants);
    // The first 256 bytes are the four camera matrices of 64 bytes each, which hold identity and
    // so cannot be part of a zero check.
    EXPECT_TRUE(allZero(bytes + 256, offsetof(FrameConstants, grading) - 256));
    EXPECT_TRUE(allZero(bytes + 1968, 2000 - 1968));
    // Bytes 2000 to 2064 are left out: they hold the virtual-light rotation, which is identity.
    // These offsets are written as numbers, so a change to the record's layout has to be followed
    // here.
    EXPECT_TRUE(allZero(bytes + 2064, 2096 - 2064));

    const GpuObject object;
    EXPECT_EQ(object.world, identity);
    EXPECT_EQ(object.normalMatrix, identity);
    EXPECT_EQ(object.textures, glm::uvec4(0xFFFFFFFFu));
    // Reads on past the named member into those after it, 48 bytes or three vec4 in all, so the
    // check depends on the order of the fields.
    EXPECT_TRUE(allZero(&object.baseColorMetallic, 48));
    EXPECT_TRUE(allZero(&object.surface, 16));
}

TEST(FrameDataTest, LightsAreTakenWithinTheirLimitsAndSpotConesClamped)
{
    Scene scene("Lights");
    // One more than the 16 that are taken. Slot 15 is checked below to show that the last
    // permitted light was really written; unrotated, it shines along -Z.
    for (int i = 0; i < 17; ++i) {
        addLight(scene, LightType::Directional, 2.0f);
    }
    addLight(scene, LightType::Spot, 1.0f, 0.0f);
    addLight(scene, LightType::Spot, 1.0f, 120.0f);
    // Of the three point lights only the one of intensity 5 is taken; with the two spots that
    // makes the three local lights.
    addLight(scene, LightType::Point, 0.0f);
    addLight(scene, LightType::Point, -1.0f);
    addLight(scene, LightType::Point, 5.0f);
    scene.updateWorldTransforms();

    FrameConstants constants;
    const FrameLights lights = gatherLights(scene, RenderSettings{}, constants);
    EXPECT_EQ(lights.directional, 16u) << "the seventeenth is ignored";
    ASSERT_EQ(lights.local.size(), 3u) << "lights of intensity 0 or less are not taken";
    EXPECT_EQ(constants.directionalLights[15].directionType, glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));

    std::vector<float> cones;
    for (const GpuLight& light : lights.local) {
        // A 2 in directionType.w marks a spot light, whose spotShadow.x holds the cosine of its
        // cone angle. The point light keeps the default values there.
        if (light.directionType.w == 2.0f) {
            cones.push_back(light.spotShadow.x);
        } else {
            EXPECT_EQ(light.spotShadow, glm::vec4(-1.0f, -1.0f, -1.0f, 0.0f));
        }
    }
    ASSERT_EQ(cones.size(), 2u);
    // Sorting removes any dependence on the order of gathering. The cosine falls as the angle
    // grows, so the 89-degree cone (about 0.017) comes before the 1-degree one (about 0.9998).
    std::sort(cones.begin(), cones.end());
    EXPECT_FLOAT_EQ(cones[0], std::cos(glm::radians(89.0f))) << "120 degrees is taken as 89";
    EXPECT_FLOAT_EQ(cones[1], std::cos(glm::radians(1.0f))) << "0 degrees is taken as 1";
}

TEST(FrameDataTest, TheFirstDirectionalLightIsTheSun)
{
    Scene scene("Sun");
    // A light shines along its local -Z; turning it by -90 degrees about x points that straight
    // down. The constants hold the opposite direction, hence y = +1.
    const Entity sun = addLight(scene, LightType::Directional, 2.0f, 0.0f, {-90.0f, 0.0f, 0.0f}); // shines down
    scene.registry().get<LightComponent>(sun).color = {1.0f, 0.5f, 0.25f};
    scene.updateWorldTransforms();

    FrameConstants constants;
    const FrameLights lights = gatherLights(scene, RenderSettings{}, constants);
    ASSERT_TRUE(lights.hasSun);
    EXPECT_NEAR(constants.sunDirection.y, 1.0f, 1e-6f) << "towards the sun: up";
    EXPECT_EQ(constants.sunDirection.w, 1.0f);
    // The colour is multiplied by the intensity: 2 times (1, 0.5, 0.25).
    EXPECT_EQ(constants.sunColor, glm::vec4(2.0f, 1.0f, 0.5f, 1.0f));
}

TEST(FrameDataTest, SunShaftsFollowTheSunOnScreenAndFadeOutPastTheEdge)
{
    // A square 90-degree view at the origin looking down -Z, written out so that the
    // sun's screen positions come out exact.
    CameraView camera;
    camera.projection = glm::mat4(0.0f);
    camera.projection[0][0] = 1.0f;
    camera.projection[1][1] = -1.0f;
    // Puts -z into w, so dividing by w gives the perspective. The -1 on the y axis makes ndc y
    // grow downwards, which is why a sun high above lands at -2.
    camera.projection[2][3] = -1.0f;
    camera.projection[3][2] = 0.1f;
    EnvironmentSettings environment;

    // The sun sits 1000 units against the direction its light travels, so light
    // travelling along (-x, 0, 1) puts it at ndc x = x.
    const struct Case {
        const char* name;
        bool hasSun;
        glm::vec3 sunTravels;
        float shafts;
        glm::vec4 expected;
        bool passes;
    } cases[] = {
        {"sun straight ahead", true, {0.0f, 0.0f, 1.0f}, 0.7f, {0.5f, 0.5f, 0.7f, 1.0f}, true},
        {"sun just inside the fade", true, {-0.6f, 0.0f, 1.0f}, 0.7f, {0.8f, 0.5f, 0.7f, 1.0f}, true},
        {"sun off screen at ndc x 1.1", true, {-1.1f, 0.0f, 1.0f}, 0.7f, {1.05f, 0.5f, 0.7f, 0.5f}, true},
        {"sun at ndc x 1.6", true, {-1.6f, 0.0f, 1.0f}, 0.7f, {1.3f, 0.5f, 0.7f, 0.0f}, false},
        {"sun high above at ndc y -2", true, {0.0f, -2.0f, 1.0f}, 0.7f, {0.5f, -0.5f, 0.7f, 0.0f}, false},
        {"sun behind the camera", true, {0.0f, 0.0f, -1.0f}, 0.7f, glm::vec4(0.0f), false},
        {"no shafts asked for", true, {0.0f, 0.0f, 1.0f}, 0.0f, glm::vec4(0.0f), false},
        {"negative shafts", true, {0.0f, 0.0f, 1.0f}, -1.0f, glm::vec4(0.0f), false},
        {"no sun", false, {0.0f, 0.0f, 1.0f}, 0.7f, glm::vec4(0.0f), false},
    };
    // The expected x and y are ndc / 2 + 0.5: ndc 1.1 gives 1.05, and ndc y -2 gives -0.5. The
    // third value is the strength and the fourth the fade, 0.5 at ndc 1.1 and 0 at 1.6. At 1.6
    // position and strength are still written, and the zero fade alone keeps the pass from
    // running.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameConstants constants;
        fillCameraConstants(constants, camera, 64, 64, 0.0);
        FrameLights lights;
        lights.hasSun = c.hasSun;
        // This is the direction in which the light travels, opposite to the sunDirection stored in
        // the constants.
        lights.sunDirection = c.sunTravels;
        environment.sunShafts = c.shafts;
        fillSunShafts(constants, lights, environment, camera);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(constants.sunShafts[i], c.expected[i], 1e-6f);
        }
        EXPECT_EQ(sunShaftsRun(constants.sunShafts.z, constants.sunShafts.w), c.passes);
    }
}

TEST(FrameDataTest, DepthOfFieldRunsForAClampedBlurAboveHalfAPixel)
{
    const struct Case {
        float dofBlur;
        float blur; // as the shader gets it
        bool runs;
    } cases[] = {{0.0f, 0.0f, false},  {-3.0f, 0.0f, false}, {0.5f, 0.5f, false},
                 {0.51f, 0.51f, true}, {32.0f, 32.0f, true}, {100.0f, 32.0f, true}};
    // The limit is exclusive: 0.5 does not run, 0.51 does. Negative blur becomes 0 and 100 becomes
    // 32, and the decision is made on the clamped value the shader gets.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dofBlur);
        EnvironmentSettings environment;
        environment.dofBlur = c.dofBlur;
        FrameConstants constants;
        fillEnvironmentConstants(constants, environment, RenderSettings{}, CameraView{});
        EXPECT_EQ(constants.depthOfField.z, c.blur);
        EXPECT_EQ(depthOfFieldRuns(constants.depthOfField.z), c.runs);
    }
}

TEST(FrameDataTest, EnvironmentValuesAreClampedAndCameraValuesFilled)
{
    EnvironmentSettings environment;
    environment.fogDensity = -1.0f;
    environment.fogHeightFalloff = 0.0f;
    environment.contrast = -2.0f;
    environment.temperature = 3.0f;
    environment.tint = -3.0f;
    environment.dofBlur = 100.0f;
    environment.focusDistance = 0.0f;
    RenderSettings settings;
    settings.showGrid = true;
    CameraView camera;
    camera.position = {1.0f, 2.0f, 3.0f};
    camera.nearPlane = 0.25f;

    FrameConstants constants;
    fillCameraConstants(constants, camera, 200, 100, 12.5);
    fillEnvironmentConstants(constants, environment, settings, camera);
    EXPECT_EQ(constants.cameraTime, glm::vec4(1.0f, 2.0f, 3.0f, 12.5f));
    // The last two numbers are the size of one pixel: 1/200 and 1/100.
    EXPECT_EQ(constants.screen, glm::vec4(200.0f, 100.0f, 0.005f, 0.01f));
    // The density of -1 becomes 0, and the height falloff of 0 is raised to 0.0001 so that it
    // stays positive.
    EXPECT_EQ(constants.fog, glm::vec4(0.0f, 0.0001f, 0.97f, 0.0f));
    // Contrast -2 is raised to 0, while temperature 3 and tint -3 are limited to 1 and -1.
    EXPECT_EQ(constants.grading, glm::vec4(0.0f, 1.0f, 1.0f, -1.0f));
    // The focus distance of 0 is raised to 0.01 and the blur cut to 32; the last number is the
    // camera's near plane.
    EXPECT_EQ(constants.depthOfField, glm::vec4(0.01f, 6.0f, 32.0f, 0.25f));
    EXPECT_EQ(constants.grid, glm::vec4(1.0f, 1.0f, 150.0f, 0.0f));
    EXPECT_EQ(constants.horizonExposure.w, 0.9f);
}

} // namespace
} // namespace orvane::render
