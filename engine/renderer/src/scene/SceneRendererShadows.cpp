// The scene renderer's shadows in the frame set-up: which sun technique runs, the
// sun's cascades and the local lights' views with their constants, and the caster
// pipelines their passes draw with.

#include "scene/SceneRenderer.h"

#include <orvane/passes/ShadowDrawRecording.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/rhi/GpuCapabilities.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/Scene.h>

#include "shadows/SunCascades.h"

namespace orvane::render {

ShadowPipelines SceneRenderer::shadowCasterPipelines() const
{
    return {pipeline(ScenePipeline::SunShadow), pipeline(ScenePipeline::SunShadowSkinned),
            pipeline(ScenePipeline::SunShadowMasked)};
}

void SceneRenderer::setUpShadows(SceneFrame& frame, const Scene& scene, const CameraView& camera,
                                 const RenderSettings& settings)
{
    const std::uint32_t maxImage = context_.caps().maxImageDimension2D;
    FrameLights& lights = frame.lights;
    frame.sunShadows = sunShadowsRun(settings, lights.hasSun);
    frame.virtualShadows = frame.sunShadows && settings.virtualShadows && scene.environment().virtualShadowMaps;
    if (frame.sunShadows && !frame.virtualShadows) {
        frame.cascadeTile = sunCascadeTileSize(settings.shadowResolution, maxImage);
        fillSunCascadeConstants(frame.constants, camera, lights.sunDirection, settings, frame.cascadeTile);
    }

    frame.localShadowViews = buildLocalShadowViews(
        lights.local, localShadowCandidates(lights.local, lights.shadowCandidates, camera.position));
    if (!frame.localShadowViews.empty()) {
        frame.localShadowAtlas = localShadowAtlasSize(maxImage);
        fillLocalShadowConstants(frame.constants, frame.localShadowViews, frame.localShadowAtlas);
    }
    // Objects outside the camera's view still cast shadows into it.
    frame.keepCulledObjects = frame.sunShadows || !frame.localShadowViews.empty();
}

} // namespace orvane::render
