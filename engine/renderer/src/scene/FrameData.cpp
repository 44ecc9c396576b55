/*
 * Translates the camera, environment settings and lights into the constants and light records that
 * the shaders read, limiting many settings to usable ranges on the way. fillSunShafts depends on
 * earlier steps: it reads the viewProjection stored by fillCameraConstants and the sun found by
 * gatherLights. It writes nothing when no shafts apply, so the constants must already hold a
 * suitable default.
 */
#include "FrameData.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>

#include <orvane/render/RenderContext.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>
#include <orvane/scene/WorldComponents.h>

namespace orvane::render {
namespace {

constexpr float kMinSpotAngle = 1.0f; // degrees
constexpr float kMaxSpotAngle = 89.0f;
constexpr float kSpotEpsilon = 0.0001f;
constexpr float kFogMaxAmount = 0.97f;
constexpr float kMinFogFalloff = 0.0001f;
constexpr float kMinFocus = 0.01f;
constexpr float kMaxDofBlur = 32.0f;
constexpr float kSunDistance = 1000.0f; // where the sun is placed to find it on screen
constexpr float kSunShaftEdge = 1.6f;

float lightTypeCode(LightType type)
{
    return static_cast<float>(static_cast<std::int32_t>(type));
}

} // namespace

void fillCameraConstants(FrameConstants& constants, const CameraView& camera, std::uint32_t width, std::uint32_t height,
                         double time)
{
    constants.view = camera.view;
    constants.projection = camera.projection;
    constants.viewProjection = camera.projection * camera.view;
    constants.inverseViewProjection = glm::inverse(constants.viewProjection);
    constants.cameraTime = glm::vec4(camera.position, static_cast<float>(time));
    // A size of zero counts as one pixel, so the reciprocals stay finite.
    const float w = static_cast<float>(std::max(width, 1u));
    const float h = static_cast<float>(std::max(height, 1u));
    constants.screen = glm::vec4(w, h, 1.0f / w, 1.0f / h);
}

void fillEnvironmentConstants(FrameConstants& constants, const EnvironmentSettings& environment,
                              const RenderSettings& settings, const CameraView& camera)
{
    constants.zenithAmbient = glm::vec4(environment.skyZenithColor, environment.ambientIntensity);
    constants.horizonExposure = glm::vec4(environment.skyHorizonColor, environment.exposure);
    constants.ground = glm::vec4(environment.groundColor, 0.0f);
    constants.grid = glm::vec4(settings.showGrid ? 1.0f : 0.0f, settings.gridSpacing, settings.gridDistance, 0.0f);
    // Negative density becomes no fog, and the falloff is kept above zero.
    constants.fog = glm::vec4(std::max(0.0f, environment.fogDensity),
                              std::max(kMinFogFalloff, environment.fogHeightFalloff), kFogMaxAmount, 0.0f);
    constants.grading =
        glm::vec4(std::max(0.0f, environment.contrast), std::max(0.0f, environment.saturation),
                  std::clamp(environment.temperature, -1.0f, 1.0f), std::clamp(environment.tint, -1.0f, 1.0f));
    constants.depthOfField =
        glm::vec4(std::max(kMinFocus, environment.focusDistance), std::max(kMinFocus, environment.focusRange),
                  std::clamp(environment.dofBlur, 0.0f, kMaxDofBlur), camera.nearPlane);
}

void fillEnvironmentMap(FrameConstants& constants, const EnvironmentSettings& environment,
                        const EnvironmentCache::Gpu& map)
{
    // The last component is the index of the last mip level: 9 levels give 8. Raising a count of 0
    // to 1 first keeps the unsigned subtraction from wrapping around.
    constants.environment =
        glm::vec4(1.0f, std::max(0.0f, environment.skyIntensity), glm::radians(environment.skyRotation),
                  static_cast<float>(std::max(map.mipCount, 1u) - 1));
    constants.environmentTextures = glm::uvec4(map.skyIndex, map.specularIndex, RenderContext::kMaterialSampler, 0u);
    for (std::size_t k = 0; k < kIrradianceCoefficients; ++k) {
        constants.irradiance[k] = glm::vec4(map.irradiance[k], 0.0f);
    }
}

GpuLight makeGpuLight(const LightComponent& light, const glm::mat4& world)
{
    GpuLight gpu;
    gpu.positionRange = glm::vec4(glm::vec3(world[3]), light.range);
    gpu.colorIntensity = glm::vec4(light.color, light.intensity);
    // A w of zero leaves the translation out, so only rotation and scale act on the light's local
    // -Z axis.
    const glm::vec3 forward(world * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));
    // A light scaled to nothing keeps pointing down its own axis rather than nowhere.
    const float length = glm::length(forward);
    const glm::vec3 direction = length > 0.0f ? forward / length : glm::vec3(0.0f, 0.0f, -1.0f);
    gpu.directionType = glm::vec4(direction, lightTypeCode(light.type));
    if (light.type == LightType::Spot) {
        const float angle = glm::radians(std::clamp(light.spotAngle, kMinSpotAngle, kMaxSpotAngle));
        const float softness = std::clamp(light.spotSoftness, 0.0f, 1.0f);
        // Stores the cosines of the outer and inner cone angles. An angle of 60 degrees with
        // softness 0.5 gives 0.5 and cos 30, about 0.866. At softness 0 both angles are equal, and
        // the epsilon keeps the inner cosine the larger one, so their difference does not become
        // zero.
        gpu.spotShadow = glm::vec4(std::cos(angle), std::cos((1.0f - softness) * angle) + kSpotEpsilon, -1.0f, 0.0f);
    }
    return gpu;
}

FrameLights gatherLights(const Scene& scene, const RenderSettings& settings, FrameConstants& constants)
{
    FrameLights lights;
    scene.registry().view<LightComponent, WorldTransformComponent>().each(
        [&](Entity, const LightComponent& light, const WorldTransformComponent& world) {
            if (light.type == LightType::Directional) {
                if (lights.directional >= kMaxDirectionalLights) {
                    return;
                }
                const GpuLight gpu = makeGpuLight(light, world.matrix);
                constants.directionalLights[lights.directional++] = gpu;
                // The first directional light the view yields becomes the sun, whatever its
                // intensity. lights.sunDirection is the way the light travels, while the constant
                // holds the opposite, pointing towards the sun.
                if (!lights.hasSun) {
                    lights.hasSun = true;
                    lights.sunDirection = glm::vec3(gpu.directionType);
                    constants.sunDirection = glm::vec4(-lights.sunDirection, 1.0f);
                    constants.sunColor = glm::vec4(light.color * light.intensity, 1.0f);
                }
                return;
            }
            // Unlit local lights are dropped before they use up a slot; once the list is full,
            // further ones are ignored.
            if (light.intensity <= 0.0f || lights.local.size() >= kMaxLocalLights) {
                return;
            }
            if (light.castShadows && settings.shadows) {
                // The candidate is the index the light receives from the push below, so it must be
                // recorded first.
                lights.shadowCandidates.push_back(static_cast<std::uint32_t>(lights.local.size()));
            }
            lights.local.push_back(makeGpuLight(light, world.matrix));
        });
    return lights;
}

void fillSunShafts(FrameConstants& constants, const FrameLights& lights, const EnvironmentSettings& environment,
                   const CameraView& camera)
{
    // Written as a negated comparison so that a NaN strength is rejected too; the test of clip.w
    // works the same way.
    if (!lights.hasSun || !(environment.sunShafts > 0.0f)) {
        return;
    }
    // The sun is placed relative to the camera, so moving the camera does not shift it on screen.
    // Its depth is never tested, so it may lie beyond the far plane.
    const glm::vec3 sun = camera.position - lights.sunDirection * kSunDistance;
    const glm::vec4 clip = constants.viewProjection * glm::vec4(sun, 1.0f);
    if (!(clip.w > 0.0f)) {
        return;
    }
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // Full strength holds until the larger coordinate reaches 0.6, falls to 0.6 at the screen edge
    // (1.6 - 1.0) and reaches zero at 1.6, so shafts fade out instead of vanishing as the sun
    // leaves the view.
    const float fade = std::clamp(kSunShaftEdge - std::max(std::abs(ndc.x), std::abs(ndc.y)), 0.0f, 1.0f);
    constants.sunShafts = glm::vec4(ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, environment.sunShafts, fade);
}

} // namespace orvane::render
