#pragma once

// The frame's constant block (3120 bytes), which every scene pass reads at set 0,
// slot 0. Member names and offsets are those of frame.glsl. The default has identity
// camera matrices and virtual-shadow rotation, neutral grading (1, 1, 0, 0), sixteen
// default lights and all else 0.

#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <orvane/frame/GpuLight.h>

namespace orvane::render {

inline constexpr std::uint32_t kMaxDirectionalLights = 16;
inline constexpr std::uint32_t kSunCascadeCount = 4;
inline constexpr std::uint32_t kMaxLocalShadowViews = 16;
inline constexpr std::uint32_t kIrradianceCoefficients = 9;
// lightCounts.y without a shadowed sun.
inline constexpr std::uint32_t kNoShadowedSun = 0xFFFFFFFFu;

struct FrameConstants {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 viewProjection{1.0f}; // projection x view
    glm::mat4 inverseViewProjection{1.0f};
    glm::vec4 cameraTime{0.0f}; // camera position, frame time in seconds
    glm::vec4 screen{0.0f}; // width, height, 1 / width, 1 / height
    glm::vec4 zenithAmbient{0.0f}; // sky zenith colour, ambient intensity
    glm::vec4 horizonExposure{0.0f}; // sky horizon colour, exposure
    glm::vec4 ground{0.0f}; // ground colour, 0
    glm::vec4 sunDirection{0.0f}; // towards the sun, 1; 0 without sun
    glm::vec4 sunColor{0.0f}; // colour x intensity, 1; 0 without sun
    glm::vec4 grid{0.0f}; // shown (1 or 0), spacing, distance, 0
    // directional lights taken, the sun's index among them when sun shadows run (else
    // kNoShadowedSun), the material sampler's index, 0
    glm::uvec4 lightCounts{0u};
    std::array<glm::mat4, kSunCascadeCount> cascadeViewProjection{};
    // 0 none, 1 cascades, 2 virtual; the shadow-compare sampler's index; 1 / atlas size; atlas size
    glm::vec4 shadowMode{0.0f};
    glm::vec4 cascadeTexelSize{0.0f}; // world size of one shadow texel, per cascade
    glm::vec4 shadowFade{0.0f}; // fade start, shadow distance, 0, 0
    glm::vec4 fog{0.0f}; // density, height falloff, largest amount, 0
    glm::vec4 environment{0.0f}; // ready, sky intensity, rotation (radians), highest mip; 0 when not ready
    glm::uvec4 environmentTextures{0u}; // sky, specular, material sampler, 0
    std::array<glm::vec4, kIrradianceCoefficients> irradiance{}; // spherical harmonics (vec3, 0)
    glm::uvec4 lightGridSize{0u}; // tiles across, tiles down, tile size, local lights
    std::array<glm::mat4, kMaxLocalShadowViews> localShadowViewProjection{};
    glm::vec4 localShadows{0.0f}; // 1, 1 / local atlas size when a view exists; else 0
    glm::vec4 grading{1.0f, 1.0f, 0.0f, 0.0f}; // contrast, saturation, temperature, tint
    glm::vec4 depthOfField{0.0f}; // focus distance, focus range, blur, near plane
    glm::vec4 sunShafts{0.0f}; // sun screen position (0..1), intensity, edge fade; 0 when not computed
    glm::mat4 virtualLightRotation{1.0f};
    glm::vec4 virtualLevels{0.0f}; // level count, level 0 half extent, coverage, pages per side
    glm::vec4 virtualDepth{0.0f}; // depth origin, depth scale, page texels, pool pages per row
    std::array<GpuLight, kMaxDirectionalLights> directionalLights{};
};

static_assert(sizeof(FrameConstants) == 3120, "the shaders read a 3120-byte constant block");
static_assert(offsetof(FrameConstants, view) == 0);
static_assert(offsetof(FrameConstants, projection) == 64);
static_assert(offsetof(FrameConstants, viewProjection) == 128);
static_assert(offsetof(FrameConstants, inverseViewProjection) == 192);
static_assert(offsetof(FrameConstants, cameraTime) == 256);
static_assert(offsetof(FrameConstants, screen) == 272);
static_assert(offsetof(FrameConstants, zenithAmbient) == 288);
static_assert(offsetof(FrameConstants, horizonExposure) == 304);
static_assert(offsetof(FrameConstants, ground) == 320);
static_assert(offsetof(FrameConstants, sunDirection) == 336);
static_assert(offsetof(FrameConstants, sunColor) == 352);
static_assert(offsetof(FrameConstants, grid) == 368);
static_assert(offsetof(FrameConstants, lightCounts) == 384);
static_assert(offsetof(FrameConstants, cascadeViewProjection) == 400);
static_assert(offsetof(FrameConstants, shadowMode) == 656);
static_assert(offsetof(FrameConstants, cascadeTexelSize) == 672);
static_assert(offsetof(FrameConstants, shadowFade) == 688);
static_assert(offsetof(FrameConstants, fog) == 704);
static_assert(offsetof(FrameConstants, environment) == 720);
static_assert(offsetof(FrameConstants, environmentTextures) == 736);
static_assert(offsetof(FrameConstants, irradiance) == 752);
static_assert(offsetof(FrameConstants, lightGridSize) == 896);
static_assert(offsetof(FrameConstants, localShadowViewProjection) == 912);
static_assert(offsetof(FrameConstants, localShadows) == 1936);
static_assert(offsetof(FrameConstants, grading) == 1952);
static_assert(offsetof(FrameConstants, depthOfField) == 1968);
static_assert(offsetof(FrameConstants, sunShafts) == 1984);
static_assert(offsetof(FrameConstants, virtualLightRotation) == 2000);
static_assert(offsetof(FrameConstants, virtualLevels) == 2064);
static_assert(offsetof(FrameConstants, virtualDepth) == 2080);
static_assert(offsetof(FrameConstants, directionalLights) == 2096);

} // namespace orvane::render
