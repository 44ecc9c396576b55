/*
 * Chooses which local lights cast shadows this frame and builds their views. localShadowCandidates
 * filters the light records and measures their distances; buildLocalShadowViews spends a fixed
 * budget of views on the nearest and writes each chosen light's first view index back into its
 * record. A view's position in the returned list is also its tile number in the atlas and its
 * matrix index in the frame constants, so the list must not be reordered afterwards.
 */
#include "LocalShadowViews.h"
#include "ShadowSpace.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

namespace orvane::render {
namespace {

constexpr std::uint32_t kPointLightType = 1;
constexpr std::uint32_t kSpotLightType = 2;
constexpr float kMinLocalShadowRange = 0.1f;
constexpr float kLocalShadowNearPerRange = 0.005f;
constexpr float kMinLocalShadowNear = 0.02f;
constexpr float kMaxLocalShadowNear = 0.5f;
constexpr float kMinSpotShadowAngle = glm::radians(1.0f);
constexpr float kMaxSpotShadowAngle = glm::radians(89.0f);
// The spot view opens 4 degrees wider than the cone, up to 170 degrees.
constexpr float kSpotShadowFovMargin = 0.0698132f;
constexpr float kMaxSpotShadowFov = 2.9670596f;

struct CubeFace {
    glm::vec3 direction;
    glm::vec3 up;
};

// The array order decides which of a point light's six consecutive views shows which face. The two
// vertical faces take z as up, because an up vector parallel to the view direction gives no valid
// view matrix.
constexpr std::array<CubeFace, kPointShadowViews> kCubeFaces{{
    {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    {{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    {{0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}},
    {{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}},
}};

LocalShadowView makeLocalShadowView(const glm::vec3& position, const glm::vec3& direction, const glm::vec3& up,
                                    float fovY, float near, float range)
{
    const glm::mat4 view = glm::lookAtRH(position, position + direction, up);
    return LocalShadowView{localShadowProjection(fovY, near, range) * view, position, range};
}

} // namespace

// Indices outside the light list and lights of other types are dropped, so the result can be
// shorter than `shadowed`. The cosine is clamped before acos, since rounding just past 1 would
// give NaN.
std::vector<LocalShadowCandidate> localShadowCandidates(std::span<const GpuLight> lights,
                                                        std::span<const std::uint32_t> shadowed,
                                                        const glm::vec3& cameraPosition)
{
    std::vector<LocalShadowCandidate> candidates;
    candidates.reserve(shadowed.size());
    for (const std::uint32_t index : shadowed) {
        if (index >= lights.size()) {
            continue;
        }
        const GpuLight& light = lights[index];
        const auto type = static_cast<std::uint32_t>(light.directionType.w);
        if (type != kPointLightType && type != kSpotLightType) {
            continue;
        }
        // The record keeps the cone as its cosine.
        const float cone = std::acos(std::clamp(light.spotShadow.x, -1.0f, 1.0f));
        candidates.push_back(LocalShadowCandidate{
            index, type, type == kSpotLightType ? std::clamp(cone, kMinSpotShadowAngle, kMaxSpotShadowAngle) : 0.0f,
            glm::length(glm::vec3(light.positionRange) - cameraPosition)});
    }
    return candidates;
}

std::vector<LocalShadowView> buildLocalShadowViews(std::span<GpuLight> lights,
                                                   std::vector<LocalShadowCandidate> candidates)
{
    // The vector was passed by value, so sorting leaves the caller's order alone. The stable sort
    // keeps lights at equal distance in their incoming order, so ties resolve the same way each
    // time.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const LocalShadowCandidate& a, const LocalShadowCandidate& b) { return a.distance < b.distance; });
    std::vector<LocalShadowView> views;
    for (const LocalShadowCandidate& candidate : candidates) {
        const std::uint32_t need = candidate.type == kSpotLightType ? kSpotShadowViews : kPointShadowViews;
        // Skipping rather than stopping lets smaller lights use what is left: after two point
        // lights take 12 of 16 views, a third would need 18 and is passed over, but a spot light
        // still fits as the 13th.
        if (candidate.lightIndex >= lights.size() || views.size() + need > kMaxLocalShadowViews) {
            continue;
        }
        GpuLight& light = lights[candidate.lightIndex];
        const glm::vec3 position(light.positionRange);
        const float range = std::max(light.positionRange.w, kMinLocalShadowRange);
        const float near = std::clamp(range * kLocalShadowNearPerRange, kMinLocalShadowNear, kMaxLocalShadowNear);
        // Must be written before the views are pushed, while the list size is still the index of
        // this light's first view.
        light.spotShadow.z = static_cast<float>(views.size());
        if (candidate.type == kSpotLightType) {
            const glm::vec3 direction = glm::normalize(glm::vec3(light.directionType));
            // A half-angle of 45 degrees opens to 94 degrees; one of 89 would give 182 and is held
            // at 170, since a perspective needs less than 180.
            const float fov = std::min(2.0f * candidate.spotAngle + kSpotShadowFovMargin, kMaxSpotShadowFov);
            views.push_back(makeLocalShadowView(position, direction, shadowViewUp(direction), fov, near, range));
        } else {
            // Six square views of 90 degrees meet at their edges and together cover every
            // direction around the light.
            for (const CubeFace& face : kCubeFaces) {
                views.push_back(
                    makeLocalShadowView(position, face.direction, face.up, glm::half_pi<float>(), near, range));
            }
        }
    }
    return views;
}

glm::mat4 localShadowProjection(float fovY, float near, float range)
{
    return glm::perspectiveRH_ZO(fovY, 1.0f, near, range);
}

std::uint32_t localShadowAtlasSize(std::uint32_t maxImageDimension2D)
{
    return std::min(kMaxLocalShadowAtlas, maxImageDimension2D);
}

// With an atlas of 4096 a tile is 1024 wide, so view 6 lies in column 2 of row 1, at (2048, 1024).
glm::uvec2 localShadowTileOrigin(std::uint32_t view, std::uint32_t atlasSize)
{
    const std::uint32_t tile = atlasSize / kLocalShadowViewsPerRow;
    return {(view % kLocalShadowViewsPerRow) * tile, (view / kLocalShadowViewsPerRow) * tile};
}

void fillLocalShadowConstants(FrameConstants& constants, std::span<const LocalShadowView> views,
                              std::uint32_t atlasSize)
{
    if (views.empty()) {
        return;
    }
    // The cap keeps the writes within the first kMaxLocalShadowViews matrices, whatever length the
    // caller passes.
    const std::size_t count = std::min<std::size_t>(views.size(), kMaxLocalShadowViews);
    for (std::size_t v = 0; v < count; ++v) {
        constants.localShadowViewProjection[v] = views[v].viewProjection;
    }
    constants.localShadows = glm::vec4(1.0f, 1.0f / static_cast<float>(atlasSize), 0.0f, 0.0f);
}

} // namespace orvane::render
