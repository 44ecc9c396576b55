/*
 * Carries the sun's virtual shadow map through one frame in three steps. setUp updates the page
 * map from the gathered casters and stores the result in the scene frame, along with the shader
 * constants and statistics. addPasses later consumes that stored result to upload the page table
 * and draw the due pages into the pool. frameSubmitted then settles the pages the update left
 * pending, so it belongs after the other two.
 */
#include "scene/VirtualShadowFeature.h"

#include <utility>

#include <orvane/core/JobSystem.h>
#include <orvane/frame/GpuMesh.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/VirtualShadowPass.h>
#include <orvane/render/RenderSettings.h>

#include "scene/FrameHandles.h"
#include "scene/SceneFrame.h"
#include "shadows/ShadowCasterCulling.h"
#include "shadows/SunCascades.h"

namespace orvane::render {
namespace {

// Mode value of the frame constants' shadow mode vector for the virtual shadow map.
constexpr float kVirtualShadowMode = 2.0f;

} // namespace

// Reads the gathered shadow casters through frame.draws, so that list must exist before this runs.
void VirtualShadowFeature::setUp(SceneFrame& frame, const CameraView& camera, const RenderSettings& settings)
{
    if (!frame.virtualShadows) {
        return;
    }
    const std::vector<DrawItem>& shadowCasters = frame.draws->shadowCasters;
    std::vector<VsmCaster> casters;
    casters.reserve(shadowCasters.size());
    for (const DrawItem& item : shadowCasters) {
        // The map gets a reduced record of each caster: identity, bounds, state hash and whether
        // its mesh is skinned. An item without a mesh counts as not skinned.
        casters.push_back(VsmCaster{item.casterId, item.centre, item.halfExtents, item.stateHash,
                                    item.mesh != nullptr && item.mesh->skinned()});
    }
    const unsigned budget = settings.waitForAssets ? 0u : settings.vsmPageBudget;
    frame.virtualShadowFrame = map_.update(camera, frame.lights.sunDirection, settings.shadowDistance, casters, budget);
    const VsmFrame& vsm = frame.virtualShadowFrame;

    FrameConstants& constants = frame.constants;
    constants.virtualLightRotation = vsm.lightRotation;
    constants.virtualLevels = glm::vec4(static_cast<float>(vsm.levelCount), vsm.levelZeroHalfExtent, vsm.coverageFactor,
                                        static_cast<float>(kVsmLevelPages));
    constants.virtualDepth = glm::vec4(vsm.depthOrigin, vsm.depthScale, static_cast<float>(kVsmPageTexels),
                                       static_cast<float>(kVsmPoolPagesPerRow));
    const auto pool = static_cast<float>(VirtualShadowMap::poolSize());
    // The y component is read back before the vector is replaced, so a value set earlier survives.
    // The last two components are the size of one pool texel in texture coordinates and the pool's
    // side.
    constants.shadowMode = glm::vec4(kVirtualShadowMode, constants.shadowMode.y, 1.0f / pool, pool);
    constants.shadowFade = glm::vec4(kShadowFadeStart * settings.shadowDistance, settings.shadowDistance, 0.0f, 0.0f);

    SceneDrawStats& stats = frame.stats;
    stats.sunShadowsUsed = 1;
    stats.virtualShadowsUsed = 1;
    stats.vsmResidentPages = vsm.residentPages;
    stats.vsmCachedPages = vsm.cachedPages;
    stats.vsmRenderedPages = static_cast<std::uint32_t>(vsm.pageDraws.size());
}

// Exactly one of the two calls must follow an update: confirming keeps the pending pages,
// discarding drops them because their drawing never reached the GPU.
void VirtualShadowFeature::frameSubmitted(bool submitted)
{
    if (submitted) {
        map_.confirmSubmitted();
    } else {
        map_.discardPending();
    }
}

VirtualShadowImages VirtualShadowFeature::addPasses(FrameHandles& frame)
{
    RenderGraph& graph = frame.graph;
    // The textures are made on first use, so this has to come before they are imported.
    textures_.ensure();
    VirtualShadowImages images;
    images.pool = graph.importImage("VirtualShadowPool", textures_.pool());
    images.pageTable = graph.importImage("VirtualShadowPageTable", textures_.pageTable());

    VsmFrame& vsm = frame.prepared.virtualShadowFrame;
    // The table is moved out of the prepared frame, so this method can run only once per prepared
    // frame. The page draws stay intact for the code below.
    addVirtualShadowPageTablePass(graph, images.pageTable, std::move(vsm.pageTable));
    // The table is uploaded even when no page is due; only the drawing into the pool is skipped.
    if (vsm.pageDraws.empty()) {
        return images;
    }

    ShadowDrawLists lists = cullVirtualPageCasters(frame.prepared.draws->shadowCasters, vsm.lightRotation,
                                                   vsm.pageDraws, &JobSystem::global());
    VirtualShadowPagesInputs inputs;
    inputs.clear = frame.renderer.pipeline(ScenePipeline::VirtualShadowClear);
    inputs.pipelines = frame.renderer.shadowCasterPipelines();
    inputs.bindings = frame.bindings;
    inputs.pool = images.pool;
    inputs.pageTexels = kVsmPageTexels;
    inputs.parallelThreshold = frame.settings.parallelThreshold;
    inputs.pages.reserve(vsm.pageDraws.size());
    for (std::size_t p = 0; p < vsm.pageDraws.size(); ++p) {
        const VsmPageDraw& page = vsm.pageDraws[p];
        // Slots fill the pool row by row: slot kVsmPoolPagesPerRow + 2 is column 2 of row 1, so
        // its origin is (2 * kVsmPageTexels, kVsmPageTexels).
        const glm::uvec2 origin((page.slot % kVsmPoolPagesPerRow) * kVsmPageTexels,
                                (page.slot / kVsmPoolPagesPerRow) * kVsmPageTexels);
        // List p was culled for page p, so both must be walked with the same index.
        inputs.pages.push_back(VirtualShadowPage{origin, page.centre, page.scale, std::move(lists[p])});
    }
    // Counted before the inputs are moved into the pass.
    frame.stats.draws += virtualShadowPageDraws(inputs.pages);
    if (addVirtualShadowPagesPass(graph, std::move(inputs))) {
        frame.stats.parallelRecording = 1;
    }
    return images;
}

} // namespace orvane::render
