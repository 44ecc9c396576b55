#pragma once

// Filling the frame constants and the local-light list on the CPU: the camera and
// screen values, the scene's environment values (clamped here, the scene stores them
// as given), the lights (directional lights into the constants, the first one being
// the sun; point and spot lights into the local list), the sun-shaft vector and the
// light counts. Pure functions of their arguments; the scene is only read.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include <orvane/frame/FrameConstants.h>
#include <orvane/frame/GpuLight.h>
#include <orvane/render/EnvironmentCache.h>
#include <orvane/renderer/Export.h>
#include <orvane/scene/Fwd.h>

namespace orvane {
struct CameraView;
struct EnvironmentSettings;
struct LightComponent;
} // namespace orvane

namespace orvane::render {

struct RenderSettings;

inline constexpr std::uint32_t kMaxLocalLights = 4096;
inline constexpr std::uint32_t kLightGridTileSize = 32;

struct FrameLights {
    std::vector<GpuLight> local; // point and spot lights with intensity > 0, at most kMaxLocalLights
    std::vector<std::uint32_t> shadowCandidates; // indices into `local` of lights that cast shadows
    std::uint32_t directional = 0; // directional lights taken, at most kMaxDirectionalLights
    bool hasSun = false; // the first directional light
    glm::vec3 sunDirection{0.0f}; // the direction the sun's light travels
};

// view, projection, view-projection, its inverse, (camera position, time) and the
// screen vector of a width x height output.
ORVANE_RENDERER_API void fillCameraConstants(FrameConstants& constants, const CameraView& camera, std::uint32_t width,
                                             std::uint32_t height, double time);

// Sky, ambient, exposure, ground, grid, fog, grading and depth of field.
ORVANE_RENDERER_API void fillEnvironmentConstants(FrameConstants& constants, const EnvironmentSettings& environment,
                                                  const RenderSettings& settings, const CameraView& camera);

// The sky environment's values: ready, sky intensity (at least 0), sky rotation in
// radians and the highest specular mip; the sky and specular textures' bindless
// indices with the material sampler's; the irradiance coefficients.
ORVANE_RENDERER_API void fillEnvironmentMap(FrameConstants& constants, const EnvironmentSettings& environment,
                                            const EnvironmentCache::Gpu& map);

// One light as the shaders read it: world position and direction from its world
// matrix, the spot cone clamped to [1, 89] degrees and its softness to [0, 1], no
// shadow view.
ORVANE_RENDERER_API GpuLight makeGpuLight(const LightComponent& light, const glm::mat4& world);

// Every light of the scene in view order; directional lights go into the constants
// (the first also as the sun's direction and colour), the others into the result.
// Local lights that cast shadows become shadow candidates only when `shadows` is set.
ORVANE_RENDERER_API FrameLights gatherLights(const Scene& scene, const RenderSettings& settings,
                                             FrameConstants& constants);

// The sun's position on screen for the sun shafts, when there is a sun, the scene
// asks for shafts and the sun is in front of the camera; else the vector stays 0.
ORVANE_RENDERER_API void fillSunShafts(FrameConstants& constants, const FrameLights& lights,
                                       const EnvironmentSettings& environment, const CameraView& camera);

} // namespace orvane::render
