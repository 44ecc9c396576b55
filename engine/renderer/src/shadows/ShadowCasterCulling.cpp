#include "ShadowCasterCulling.h"

#include <cstddef>

#include <glm/geometric.hpp>

#include <orvane/core/JobSystem.h>
#include <orvane/frame/Frustum.h>

#include "scene/DrawGathering.h"

namespace orvane::render {
namespace {

// Runs cull(view) for every view, one view per job.
template <typename Cull>
ShadowDrawLists cullShadowViews(std::size_t viewCount, JobSystem* jobs, const Cull& cull)
{
    ShadowDrawLists lists(viewCount);
    const auto run = [&](std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v) {
            cull(v, lists[v]);
            mergeInstances(lists[v]);
        }
    };
    if (jobs != nullptr) {
        jobs->parallelFor(viewCount, 1, run);
    } else {
        run(0, viewCount);
    }
    return lists;
}

} // namespace

ShadowDrawLists cullSunCascadeCasters(
    std::span<const DrawItem> casters, std::span<const glm::mat4> viewProjections, JobSystem* jobs)
{
    return cullShadowViews(viewProjections.size(), jobs, [&](std::size_t v, std::vector<DrawItem>& list) {
        const Frustum frustum = Frustum::fromViewProjection(viewProjections[v]);
        for (const DrawItem& item : casters) {
            if (frustum.intersectsAabb(item.centre, item.halfExtents)) {
                list.push_back(item);
            }
        }
    });
}

ShadowDrawLists cullLocalShadowCasters(
    std::span<const DrawItem> casters, std::span<const LocalShadowView> views, JobSystem* jobs)
{
    return cullShadowViews(views.size(), jobs, [&](std::size_t v, std::vector<DrawItem>& list) {
        const LocalShadowView& view = views[v];
        const Frustum frustum = Frustum::fromViewProjection(view.viewProjection);
        for (const DrawItem& item : casters) {
            const float gap = glm::length(item.centre - view.position) - glm::length(item.halfExtents);
            if (gap <= view.range && frustum.intersectsAabb(item.centre, item.halfExtents)) {
                list.push_back(item);
            }
        }
    });
}

std::uint32_t shadowDrawCount(const ShadowDrawLists& lists)
{
    std::size_t count = 0;
    for (const std::vector<DrawItem>& list : lists) {
        count += list.size();
    }
    return static_cast<std::uint32_t>(count);
}

} // namespace orvane::render
