#pragma once

// The frame's shadow casters sorted into one draw list per shadow view: a caster is
// kept, in list order, when its bounds meet the view's frustum (and, for a local
// light, lie within the light's range) or, for a virtual shadow page, when its
// light-space rectangle overlaps the page's square; each list is then
// instance-merged. Views are culled in parallel on `jobs`, each writing only its own
// list, when the frame is large enough for that to pay (on the calling thread alone
// otherwise, or when `jobs` is null); the caster list is only read.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>

#include <orvane/frame/DrawItem.h>
#include <orvane/renderer/Export.h>

#include "LocalShadowViews.h"
#include "VirtualShadowMap.h"

namespace orvane {
class JobSystem;
} // namespace orvane

namespace orvane::render {

using ShadowDrawLists = std::vector<std::vector<DrawItem>>;

// One list per view-projection (the sun's cascades).
ORVANE_RENDERER_API ShadowDrawLists cullSunCascadeCasters(std::span<const DrawItem> casters,
                                                          std::span<const glm::mat4> viewProjections, JobSystem* jobs);

// One list per local shadow view; a caster must also reach into the light's range.
ORVANE_RENDERER_API ShadowDrawLists cullLocalShadowCasters(std::span<const DrawItem> casters,
                                                           std::span<const LocalShadowView> views, JobSystem* jobs);

// One list per virtual shadow page, sixteen pages per job; `lightRotation` is the
// virtual shadow map's (rows right and up give light-space x and y).
ORVANE_RENDERER_API ShadowDrawLists cullVirtualPageCasters(std::span<const DrawItem> casters,
                                                           const glm::mat4& lightRotation,
                                                           std::span<const VsmPageDraw> pages, JobSystem* jobs);

// The merged draws of all lists, as the frame's draw count takes them.
ORVANE_RENDERER_API std::uint32_t shadowDrawCount(const ShadowDrawLists& lists);

} // namespace orvane::render
