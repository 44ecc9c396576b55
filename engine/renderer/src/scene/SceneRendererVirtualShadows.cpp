// The scene renderer's virtual shadow map: its update in the frame set-up, the
// persistent pool and page table (VirtualShadowTextures), and the passes that upload the table and draw the
// pages that are due. Pages drawn by a frame count as cached only once the frame
// driver reports the frame submitted.

#include "scene/SceneRenderer.h"

#include <utility>

#include <orvane/core/JobSystem.h>
#include <orvane/frame/GpuMesh.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/VirtualShadowPass.h>
#include <orvane/render/RenderSettings.h>

#include "shadows/ShadowCasterCulling.h"
#include "shadows/SunCascades.h"

namespace orvane::render {
namespace {

// Mode value of the frame constants' shadow mode vector for the virtual shadow map.
constexpr float kVirtualShadowMode = 2.0f;

} // namespace

// Needs the gathered shadow casters and the sun direction, and has to finish before the frame
// constants are uploaded. The update's result stays in the frame, where addVirtualShadowPasses
// later takes the page table and the page draws from it.
void SceneRenderer::setUpVirtualShadows(SceneFrame& frame, const CameraView& camera, const RenderSettings& settings)
{
    std::vector<VsmCaster> casters;
    casters.reserve(draws_.shadowCasters.size());
    for (const DrawItem& item : draws_.shadowCasters) {
        // An item without a mesh counts as not skinned.
        casters.push_back(VsmCaster{
            item.casterId, item.centre, item.halfExtents, item.stateHash, item.mesh != nullptr && item.mesh->skinned()});
    }
    const unsigned budget = settings.waitForAssets ? 0u : settings.vsmPageBudget;
    frame.virtualShadowFrame
        = virtualShadowMap_.update(camera, frame.lights.sunDirection, settings.shadowDistance, casters, budget);
    const VsmFrame& vsm = frame.virtualShadowFrame;

    FrameConstants& constants = frame.constants;
    constants.virtualLightRotation = vsm.lightRotation;
    constants.virtualLevels = glm::vec4(static_cast<float>(vsm.levelCount), vsm.levelZeroHalfExtent,
        vsm.coverageFactor, static_cast<float>(kVsmLevelPages));
    constants.virtualDepth = glm::vec4(vsm.depthOrigin, vsm.depthScale, static_cast<float>(kVsmPageTexels),
        static_cast<float>(kVsmPoolPagesPerRow));
    const auto pool = static_cast<float>(VirtualShadowMap::poolSize());
    // Rebuilds the whole vector but carries y over, which holds the comparison sampler index
    // written earlier in the set-up. The last two values are the size of a pool texel and the
    // pool's side: a side of 4096 would give 1/4096 and 4096.
    constants.shadowMode = glm::vec4(kVirtualShadowMode, constants.shadowMode.y, 1.0f / pool, pool);
    // The start and end of the fade: for a shadow distance of 100, 100 * kShadowFadeStart and 100.
    constants.shadowFade
        = glm::vec4(kShadowFadeStart * settings.shadowDistance, settings.shadowDistance, 0.0f, 0.0f);

    SceneDrawStats& stats = frame.stats;
    // Virtual shadows are sun shadows too, so both flags are set.
    stats.sunShadowsUsed = 1;
    stats.virtualShadowsUsed = 1;
    stats.vsmResidentPages = vsm.residentPages;
    stats.vsmCachedPages = vsm.cachedPages;
    stats.vsmRenderedPages = static_cast<std::uint32_t>(vsm.pageDraws.size());
}

// Settles the pages left pending by the last update. If the frame was not submitted, their
// contents never reached the pool, so they must not be taken as cached.
void SceneRenderer::frameSubmitted(bool submitted)
{
    if (submitted) {
        virtualShadowMap_.confirmSubmitted();
    } else {
        virtualShadowMap_.discardPending();
    }
}

VirtualShadowImages SceneRenderer::addVirtualShadowPasses(RenderGraph& graph, SceneFrame& frame,
    const FrameBindings& bindings, const RenderSettings& settings, SceneDrawStats& stats)
{
    // Makes sure the textures exist before they are imported, and may throw when they cannot be
    // made.
    virtualShadowTextures_.ensure();
    VirtualShadowImages images;
    images.pool = graph.importImage("VirtualShadowPool", virtualShadowTextures_.pool());
    images.pageTable = graph.importImage("VirtualShadowPageTable", virtualShadowTextures_.pageTable());

    VsmFrame& vsm = frame.virtualShadowFrame;
    // Added even when no page is due, since the table can change without a draw. The table is
    // moved out, so vsm.pageTable must not be read afterwards.
    addVirtualShadowPageTablePass(graph, images.pageTable, std::move(vsm.pageTable));
    // Pages cached by earlier frames are still in the pool, so the images are returned for
    // sampling even without new draws.
    if (vsm.pageDraws.empty()) {
        return images;
    }

    // Yields one caster list per page draw, in the same order, which the loop below relies on when
    // it pairs lists[p] with pageDraws[p].
    ShadowDrawLists lists
        = cullVirtualPageCasters(frame.draws->shadowCasters, vsm.lightRotation, vsm.pageDraws, &JobSystem::global());
    VirtualShadowPagesInputs inputs;
    inputs.clear = pipeline(ScenePipeline::VirtualShadowClear);
    inputs.pipelines = shadowCasterPipelines();
    inputs.bindings = bindings;
    inputs.pool = images.pool;
    inputs.pageTexels = kVsmPageTexels;
    inputs.parallelThreshold = settings.parallelThreshold;
    inputs.pages.reserve(vsm.pageDraws.size());
    for (std::size_t p = 0; p < vsm.pageDraws.size(); ++p) {
        const VsmPageDraw& page = vsm.pageDraws[p];
        // Slots fill the pool row by row. With 32 pages per row and 128 texels per page, slot 35
        // would be column 3 of row 1, so its origin would be (384, 128).
        const glm::uvec2 origin(
            (page.slot % kVsmPoolPagesPerRow) * kVsmPageTexels, (page.slot / kVsmPoolPagesPerRow) * kVsmPageTexels);
        inputs.pages.push_back(VirtualShadowPage{origin, page.centre, page.scale, std::move(lists[p])});
    }
    // Counted before the inputs are moved into the pass below, which leaves the page list unusable
    // here.
    stats.draws += virtualShadowPageDraws(inputs.pages);
    if (addVirtualShadowPagesPass(graph, std::move(inputs))) {
        stats.parallelRecording = 1;
    }
    return images;
}

} // namespace orvane::render
