#include "ShadowCasterCulling.h"
#include "ShadowSpace.h"

#include <cstddef>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_access.hpp>

#include <orvane/core/JobSystem.h>
#include <orvane/frame/Frustum.h>

#include "scene/DrawGathering.h"

namespace orvane::render {
namespace {

// Pages are many and cheap to cull: several to a job.
constexpr std::size_t kVirtualPagesPerJob = 16;

// Caster tests (casters times views) below which the views are culled on the calling
// thread: a smaller frame is done before helpers would have woken and taken their
// share, and handing them views then only adds the wait for the last of them
// (bench_virtual_shadow_map: four cascades of 40,000 casters still ran faster on one
// thread).
constexpr std::size_t kParallelCullTests = 640'000;

// Runs cull(view) for every view, `grain` views per job; `casters` is what each view tests.
template <typename Cull>
ShadowDrawLists cullShadowViews(std::size_t viewCount, std::size_t casters, JobSystem* jobs, const Cull& cull,
                                std::size_t grain = 1)
{
    ShadowDrawLists lists(viewCount);
    const auto run = [&](std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v) {
            cull(v, lists[v]);
            mergeInstances(lists[v]);
        }
    };
    if (jobs != nullptr && viewCount > 1 && viewCount * casters >= kParallelCullTests) {
        jobs->parallelFor(viewCount, grain, run);
    } else {
        run(0, viewCount);
    }
    return lists;
}

} // namespace

ShadowDrawLists cullSunCascadeCasters(std::span<const DrawItem> casters, std::span<const glm::mat4> viewProjections,
                                      JobSystem* jobs)
{
    return cullShadowViews(viewProjections.size(), casters.size(), jobs,
                           [&](std::size_t v, std::vector<DrawItem>& list) {
                               const Frustum frustum = Frustum::fromViewProjection(viewProjections[v]);
                               for (const DrawItem& item : casters) {
                                   if (frustum.intersectsAabb(item.centre, item.halfExtents)) {
                                       list.push_back(item);
                                   }
                               }
                           });
}

ShadowDrawLists cullLocalShadowCasters(std::span<const DrawItem> casters, std::span<const LocalShadowView> views,
                                       JobSystem* jobs)
{
    return cullShadowViews(views.size(), casters.size(), jobs, [&](std::size_t v, std::vector<DrawItem>& list) {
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

ShadowDrawLists cullVirtualPageCasters(std::span<const DrawItem> casters, const glm::mat4& lightRotation,
                                       std::span<const VsmPageDraw> pages, JobSystem* jobs)
{
    const glm::vec3 right(glm::row(lightRotation, 0));
    const glm::vec3 up(glm::row(lightRotation, 1));
    std::vector<glm::vec4> rects; // min x, min y, max x, max y in light space
    rects.reserve(casters.size());
    for (const DrawItem& item : casters) {
        rects.push_back(lightSpaceFootprint(right, up, item.centre, item.halfExtents));
    }
    return cullShadowViews(
        pages.size(), casters.size(), jobs,
        [&](std::size_t p, std::vector<DrawItem>& list) {
            const VsmPageDraw& page = pages[p];
            for (std::size_t i = 0; i < casters.size(); ++i) {
                const glm::vec4& r = rects[i];
                if (r.x <= page.max.x && r.z >= page.min.x && r.y <= page.max.y && r.w >= page.min.y) {
                    list.push_back(casters[i]);
                }
            }
        },
        kVirtualPagesPerJob);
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
