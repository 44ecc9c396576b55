// The scene renderer's shadows: the sun's cascades and the local lights' views, from
// the frame set-up (which technique runs, the views, the constants) to the culled
// caster lists and the passes that draw them.

#include "scene/SceneRenderer.h"

#include <utility>

#include <orvane/core/JobSystem.h>
#include <orvane/passes/LocalShadowsPass.h>
#include <orvane/passes/SunShadowPass.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/Scene.h>

#include "shadows/ShadowCasterCulling.h"
#include "shadows/SunCascades.h"

namespace orvane::render {

ShadowPipelines SceneRenderer::shadowCasterPipelines() const
{
    return {pipeline(ScenePipeline::SunShadow), pipeline(ScenePipeline::SunShadowSkinned),
        pipeline(ScenePipeline::SunShadowMasked)};
}

void SceneRenderer::setUpShadows(
    SceneFrame& frame, const Scene& scene, const CameraView& camera, const RenderSettings& settings)
{
    const std::uint32_t maxImage = context_.caps().maxImageDimension2D;
    FrameLights& lights = frame.lights;
    frame.sunShadows = sunShadowsRun(settings, lights.hasSun);
    frame.virtualShadows = frame.sunShadows && settings.virtualShadows && scene.environment().virtualShadowMaps;
    if (frame.sunShadows && !frame.virtualShadows) {
        frame.cascadeTile = sunCascadeTileSize(settings.shadowResolution, maxImage);
        fillSunCascadeConstants(frame.constants, camera, lights.sunDirection, settings, frame.cascadeTile);
    }

    frame.localShadowViews
        = buildLocalShadowViews(lights.local, localShadowCandidates(lights.local, lights.shadowCandidates, camera.position));
    if (!frame.localShadowViews.empty()) {
        frame.localShadowAtlas = localShadowAtlasSize(maxImage);
        fillLocalShadowConstants(frame.constants, frame.localShadowViews, frame.localShadowAtlas);
    }
    // Objects outside the camera's view still cast shadows into it.
    frame.keepCulledObjects = frame.sunShadows || !frame.localShadowViews.empty();
}

RGImage SceneRenderer::addSunShadows(RenderGraph& graph, const SceneFrame& frame, const FrameBindings& bindings,
    const RenderSettings& settings, SceneDrawStats& stats)
{
    ShadowDrawLists lists = cullSunCascadeCasters(
        frame.draws->shadowCasters, frame.constants.cascadeViewProjection, &JobSystem::global());
    stats.draws += shadowDrawCount(lists);

    SunShadowPassInputs inputs;
    inputs.pipelines = shadowCasterPipelines();
    inputs.bindings = bindings;
    inputs.depthFormat = context_.depthFormat();
    inputs.atlasSize = 2 * frame.cascadeTile;
    inputs.parallelThreshold = settings.parallelThreshold;
    for (std::uint32_t i = 0; i < lists.size(); ++i) {
        const glm::uvec2 origin = sunCascadeTileOrigin(i, frame.cascadeTile);
        inputs.cascades.push_back(
            {{ShadowDrawMode::Cascade, i, {origin.x, origin.y, frame.cascadeTile}}, std::move(lists[i])});
    }
    const ShadowPassResult result = addSunShadowPass(graph, std::move(inputs));
    stats.sunShadowsUsed = 1;
    if (result.parallel) {
        stats.parallelRecording = 1;
    }
    return result.atlas;
}

RGImage SceneRenderer::addLocalShadows(
    RenderGraph& graph, const SceneFrame& frame, const FrameBindings& bindings, SceneDrawStats& stats)
{
    ShadowDrawLists lists = cullLocalShadowCasters(frame.draws->shadowCasters, frame.localShadowViews, &JobSystem::global());
    stats.draws += shadowDrawCount(lists);

    LocalShadowsPassInputs inputs;
    inputs.pipelines = shadowCasterPipelines();
    inputs.bindings = bindings;
    inputs.depthFormat = context_.depthFormat();
    inputs.atlasSize = frame.localShadowAtlas;
    const std::uint32_t tile = frame.localShadowAtlas / kLocalShadowViewsPerRow;
    for (std::uint32_t v = 0; v < lists.size(); ++v) {
        const glm::uvec2 origin = localShadowTileOrigin(v, frame.localShadowAtlas);
        inputs.views.push_back({{ShadowDrawMode::LocalView, v, {origin.x, origin.y, tile}}, std::move(lists[v])});
    }
    return addLocalShadowsPass(graph, std::move(inputs));
}

} // namespace orvane::render
