#pragma once

// The sun's shadow cascades on the CPU: where the four cascades split the shadow
// distance, the stable orthographic projection fitted around each slice of the camera
// frustum, the size of the square atlas that holds the four tiles, and the cascade
// values of the frame constants. Pure functions of their arguments.

#include <array>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <orvane/frame/FrameConstants.h>
#include <orvane/renderer/Export.h>

namespace orvane {
struct CameraView;
} // namespace orvane

namespace orvane::render {

struct RenderSettings;

// The smallest near distance the split scheme accepts.
inline constexpr float kMinCascadeNear = 0.01f;
// Shadows fade out over the last 15 % of the shadow distance.
inline constexpr float kShadowFadeStart = 0.85f;

// One fitted cascade.
struct ShadowFit {
    glm::mat4 viewProjection{1.0f}; // orthographic projection x look-at view
    float radius = 0.0f; // half the side of the cascade's square, world units
};

// The far distance of each cascade along the camera's view direction, blending
// logarithmic (lambda 1) and linear (lambda 0) splits; the last is the far distance.
// near is raised to kMinCascadeNear, far to twice the near, lambda clamped to [0, 1].
ORVANE_RENDERER_API std::array<float, kSunCascadeCount> cascadeSplits(float near, float far, float lambda);

// The cascade covering the camera frustum from its near plane to `splitFar`, seen
// along `sunDirection` (the direction the light travels). The square's size moves in
// steps of 1/16 world unit and its position in whole texels of a `resolution`-texel
// tile, so edges hold still while the camera moves.
ORVANE_RENDERER_API ShadowFit fitSunShadow(const CameraView& view, const glm::vec3& sunDirection, float splitFar,
                                           unsigned resolution);

// Side of one cascade tile: the shadow resolution, at most half the device's largest
// 2-D image. The atlas is two tiles on each side.
ORVANE_RENDERER_API std::uint32_t sunCascadeTileSize(std::uint32_t shadowResolution, std::uint32_t maxImageDimension2D);

// Top-left pixel of cascade i: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
ORVANE_RENDERER_API glm::uvec2 sunCascadeTileOrigin(std::uint32_t cascade, std::uint32_t tileSize);

// Sun shadows run with `shadows` set, a sun, and a resolution and distance above 0.
ORVANE_RENDERER_API bool sunShadowsRun(const RenderSettings& settings, bool hasSun);

// Fits the four cascades for a tile of `tileSize` texels and writes their matrices,
// texel sizes, the cascade shadow mode (keeping its sampler component) and the fade.
ORVANE_RENDERER_API std::array<ShadowFit, kSunCascadeCount>
fillSunCascadeConstants(FrameConstants& constants, const CameraView& view, const glm::vec3& sunDirection,
                        const RenderSettings& settings, std::uint32_t tileSize);

} // namespace orvane::render
