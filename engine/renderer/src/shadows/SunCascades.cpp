/*
 * Fits one stable orthographic shadow view per sun cascade and packs the results into the frame
 * constants. fillSunCascadeConstants drives the work: cascadeSplits picks the far distances, then
 * fitSunShadow puts a square around each camera slice and snaps it to the texel grid. The tile
 * size passed in sets both that grid and the texel sizes written out, so it must match the tiles
 * that are drawn. The remaining helpers decide whether cascades run and lay out the 2 x 2 atlas.
 * No state is kept between calls.
 */
#include "SunCascades.h"
#include "ShadowSpace.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <orvane/render/RenderSettings.h>
#include <orvane/scene/CameraView.h>

namespace orvane::render {
namespace {

// Steps of the cascade size, per world unit.
constexpr float kCascadeRadiusSteps = 16.0f;
// The light's eye stays at least this far behind the cascade's centre.
constexpr float kMinSunBackOff = 60.0f;
// Mode value of the frame constants' shadow mode vector for cascades.
constexpr float kCascadeShadowMode = 1.0f;

// The part of `value` that rounding to whole texels (halves away from zero) removes.
float texelSnapOffset(float value, float halfResolution)
{
    // A value of 0.3 at half resolution 512 is 153.6 texels, rounds to 154 and yields 0.4 / 512.
    const float texels = value * halfResolution;
    return (std::round(texels) - texels) / halfResolution;
}

} // namespace

std::array<float, kSunCascadeCount> cascadeSplits(float near, float far, float lambda)
{
    const float n = std::max(near, kMinCascadeNear);
    const float f = std::max(far, 2.0f * n);
    const float l = std::clamp(lambda, 0.0f, 1.0f);
    std::array<float, kSunCascadeCount> splits{};
    for (std::uint32_t i = 0; i < kSunCascadeCount; ++i) {
        const float p = static_cast<float>(i + 1) / static_cast<float>(kSunCascadeCount);
        const float logarithmic = n * std::pow(f / n, p);
        const float linear = n + (f - n) * p;
        // Near 0.1, far 100 and lambda 0.5 give the first of four splits as half of 0.56 plus half
        // of 25.08, about 12.8.
        splits[i] = l * logarithmic + (1.0f - l) * linear;
    }
    // pow can miss the far distance by a rounding error, so the last split is set exactly.
    splits[kSunCascadeCount - 1] = f;
    return splits;
}

ShadowFit fitSunShadow(const CameraView& view, const glm::vec3& sunDirection, float splitFar, unsigned resolution)
{
    const std::array<glm::vec3, 8> corners = viewSliceCorners(view, glm::inverse(view.view), view.nearPlane, splitFar);
    glm::vec3 centre(0.0f);
    for (const glm::vec3& corner : corners) {
        centre += corner;
    }
    centre /= static_cast<float>(corners.size());
    float radius = 0.0f;
    for (const glm::vec3& corner : corners) {
        radius = std::max(radius, glm::length(corner - centre));
    }
    // The centre-to-corner distance does not depend on where the camera looks; rounding up absorbs
    // float noise that would otherwise resize the square. A radius of 10.01 becomes 10.0625.
    radius = std::ceil(radius * kCascadeRadiusSteps) / kCascadeRadiusSteps;

    const glm::vec3 dir = glm::normalize(sunDirection);
    const float backOff = std::max(4.0f * radius, radius + kMinSunBackOff);
    const glm::mat4 lightView = glm::lookAtRH(centre - dir * backOff, centre, shadowViewUp(dir));
    glm::mat4 ortho = glm::orthoRH_ZO(-radius, radius, -radius, radius, 0.0f, 2.0f * backOff);

    // The world origin serves as a fixed reference point: shifting the projection until it lands
    // on a whole texel ties the texel grid to the world instead of to the moving camera.
    const glm::vec4 origin = ortho * lightView * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    const float halfResolution = static_cast<float>(resolution) * 0.5f;
    ortho[3][0] += texelSnapOffset(origin.x, halfResolution);
    ortho[3][1] += texelSnapOffset(origin.y, halfResolution);
    return ShadowFit{ortho * lightView, radius};
}

std::uint32_t sunCascadeTileSize(std::uint32_t shadowResolution, std::uint32_t maxImageDimension2D)
{
    return std::min(shadowResolution, maxImageDimension2D / 2u);
}

glm::uvec2 sunCascadeTileOrigin(std::uint32_t cascade, std::uint32_t tileSize)
{
    return {(cascade & 1u) * tileSize, (cascade >> 1u) * tileSize};
}

bool sunShadowsRun(const RenderSettings& settings, bool hasSun)
{
    return settings.shadows && hasSun && settings.shadowResolution > 0 && settings.shadowDistance > 0.0f;
}

std::array<ShadowFit, kSunCascadeCount> fillSunCascadeConstants(FrameConstants& constants, const CameraView& view,
                                                                const glm::vec3& sunDirection,
                                                                const RenderSettings& settings, std::uint32_t tileSize)
{
    const std::array<float, kSunCascadeCount> splits =
        cascadeSplits(view.nearPlane, settings.shadowDistance, settings.cascadeSplitLambda);
    std::array<ShadowFit, kSunCascadeCount> fits{};
    const float tile = static_cast<float>(tileSize);
    for (std::uint32_t i = 0; i < kSunCascadeCount; ++i) {
        fits[i] = fitSunShadow(view, sunDirection, splits[i], tileSize);
        constants.cascadeViewProjection[i] = fits[i].viewProjection;
        constants.cascadeTexelSize[static_cast<int>(i)] = fits[i].radius * 2.0f / tile;
    }
    const float atlas = 2.0f * tile;
    constants.shadowMode = glm::vec4(kCascadeShadowMode, constants.shadowMode.y, 1.0f / atlas, atlas);
    constants.shadowFade = glm::vec4(kShadowFadeStart * settings.shadowDistance, settings.shadowDistance, 0.0f, 0.0f);
    return fits;
}

} // namespace orvane::render
