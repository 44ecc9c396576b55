#pragma once

// Shadow views of point and spot lights on the CPU: which of the frame's
// shadow-casting local lights get views in the local shadow atlas (nearest first,
// sixteen views at most, six per point light and one per spot light), the
// perspective view of each, where each view lies in the atlas, and the values the
// frame constants take from them. Pure functions of their arguments.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <orvane/frame/FrameConstants.h>
#include <orvane/frame/GpuLight.h>
#include <orvane/renderer/Export.h>

namespace orvane::render {

inline constexpr std::uint32_t kPointShadowViews = 6; // one per cube face
inline constexpr std::uint32_t kSpotShadowViews = 1;
inline constexpr std::uint32_t kLocalShadowViewsPerRow = 4;
inline constexpr std::uint32_t kMaxLocalShadowAtlas = 4096;

// A shadow-casting point or spot light of the frame's local-light list.
struct LocalShadowCandidate {
    std::uint32_t lightIndex = 0; // into the frame's local lights
    std::uint32_t type = 0; // 1 point, 2 spot
    float spotAngle = 0.0f; // radians, within [1, 89] degrees
    float distance = 0.0f; // from the camera to the light
};

// One perspective view into one atlas tile.
struct LocalShadowView {
    glm::mat4 viewProjection{1.0f};
    glm::vec3 position{0.0f}; // the light's
    float range = 0.0f; // the light's, at least kMinLocalShadowRange
};

static_assert(sizeof(LocalShadowView) == 80);

// Candidates for `shadowed` (indices into `lights`, as light gathering collects
// them), with their spot cones and distances from `cameraPosition`.
ORVANE_RENDERER_API std::vector<LocalShadowCandidate> localShadowCandidates(std::span<const GpuLight> lights,
                                                                            std::span<const std::uint32_t> shadowed,
                                                                            const glm::vec3& cameraPosition);

// Views of the nearest candidates: a light whose views no longer fit is skipped and
// later (smaller) ones may still fit. Each light that gets views has the index of its
// first view written into its record; the others keep theirs.
ORVANE_RENDERER_API std::vector<LocalShadowView> buildLocalShadowViews(std::span<GpuLight> lights,
                                                                       std::vector<LocalShadowCandidate> candidates);

// Right-handed perspective of aspect 1 with depth 0 at `near` and 1 at `range`.
ORVANE_RENDERER_API glm::mat4 localShadowProjection(float fovY, float near, float range);

// Side of the local shadow atlas on a device, and of one of its tiles.
ORVANE_RENDERER_API std::uint32_t localShadowAtlasSize(std::uint32_t maxImageDimension2D);
ORVANE_RENDERER_API glm::uvec2 localShadowTileOrigin(std::uint32_t view, std::uint32_t atlasSize);

// The views' matrices and the local shadow vector (1, 1 / atlas size, 0, 0); nothing
// without views.
ORVANE_RENDERER_API void fillLocalShadowConstants(FrameConstants& constants, std::span<const LocalShadowView> views,
                                                  std::uint32_t atlasSize);

} // namespace orvane::render
