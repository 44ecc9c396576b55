// SceneRenderer::build: the frame set-up, the frame's two scene images and bindings,
// then every pass of the frame table whose condition holds, in table order.

#include "scene/SceneRenderer.h"
#include "scene/SceneRendererParticles.h"

#include <utility>

#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/FrameResources.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/BloomPass.h>
#include <orvane/passes/DecalAndWaterPasses.h>
#include <orvane/passes/DepthOfFieldPass.h>
#include <orvane/passes/DepthPrepassPass.h>
#include <orvane/passes/FramePasses.h>
#include <orvane/passes/FxaaPass.h>
#include <orvane/passes/GridPass.h>
#include <orvane/passes/OpaquePass.h>
#include <orvane/passes/SkyPass.h>
#include <orvane/passes/SsaoPass.h>
#include <orvane/passes/SunShaftsPass.h>
#include <orvane/passes/TonemapPass.h>
#include <orvane/render/MeshCache.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/SpriteBatch.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/Scene.h>

#include "overlay/FrameOverlayPass.h"

namespace orvane::render {

SceneDrawStats SceneRenderer::build(RenderGraph& graph, FrameResources& frame, const Scene& scene,
    const CameraView& camera, const RenderSettings& settings, RGImage output, gpu::Format outputFormat,
    VkExtent2D extent, double time)
{
    SceneFrame prepared = setUpFrame(frame, scene, camera, settings, extent, time);
    SceneDrawStats stats = prepared.stats;
    const std::vector<DrawItem>& visible = prepared.draws->visible;
    const EnvironmentSettings& environment = scene.environment();
    const std::uint32_t width = extent.width;
    const std::uint32_t height = extent.height;
    const FrameParticles particles = uploadFrameParticles(context_.gpu(), frame, scene, camera);
    stats.particles = particles.particles;

    const RGImage sceneColor = graph.createImage("SceneColorHDR", {context_.hdrFormat(), width, height});
    const RGImage sceneDepth = graph.createImage("SceneDepth", {context_.depthFormat(), width, height});
    FrameBindings bindings;
    bindings.frameSet = frame.bindingSet(context_.gpu(), context_.frameLayout(), context_.samplers());
    bindings.bindless = &context_.bindless();
    bindings.device = context_.gpu();
    bindings.passImageLayout = context_.passImageLayout();
    bindings.placeholder = passImagePlaceholder_.get();
    if (prepared.environment != nullptr) {
        bindings.environmentSky = prepared.environment->sky.get();
        bindings.environmentSpecular = prepared.environment->specular.get();
    }

    FramePassConditions conditions;
    conditions.virtualShadows = prepared.virtualShadows;
    conditions.ssao = settings.ssao;
    conditions.visibleDraws = visible.size();
    conditions.width = width;
    conditions.height = height;
    conditions.particleVertices = particles.vertexCount;
    conditions.bloom = settings.bloom;
    conditions.bloomIntensity = environment.bloomIntensity;
    conditions.fxaa = settings.fxaa;
    conditions.decals = prepared.draws->decals.size();
    conditions.waterSurfaces = prepared.draws->water.size();
    conditions.showGrid = settings.showGrid;
    conditions.sunShaftIntensity = prepared.constants.sunShafts.z;
    conditions.sunShaftFade = prepared.constants.sunShafts.w;
    conditions.depthOfFieldBlur = prepared.constants.depthOfField.z;
    conditions.sunCascades = prepared.sunShadows && !prepared.virtualShadows;
    conditions.localShadowViews = prepared.localShadowViews.size();
    const FrameOverlay overlay(settings, camera, height);
    conditions.overlayVertices = overlay.vertices().size();
    conditions.sprites = settings.sprites != nullptr && !settings.sprites->empty();
    conditions.hud = settings.hud != nullptr && !settings.hud->empty();

    RGImage sunShadowAtlas;
    RGImage localShadowAtlas;
    VirtualShadowImages virtualShadows;
    RGImage occlusion;
    RGImage ldr;
    BloomResult bloom;
    // What the post-processing reads: the scene colour until a pass replaces it.
    RGImage current = sceneColor;
    for (const FramePassRow& row : framePassTable()) {
        if (!row.runs(conditions)) {
            continue;
        }
        switch (row.pass) {
        case FramePass::SunShadow:
            sunShadowAtlas = addSunShadows(graph, prepared, bindings, settings, stats);
            break;
        case FramePass::LocalShadows:
            localShadowAtlas = addLocalShadows(graph, prepared, bindings, stats);
            break;
        case FramePass::VirtualShadows:
            virtualShadows = addVirtualShadowPasses(graph, prepared, bindings, settings, stats);
            break;
        case FramePass::DepthPrepass: {
            DepthPrepassInputs inputs;
            inputs.pipelines = {pipeline(ScenePipeline::DepthPrepass), pipeline(ScenePipeline::DepthPrepassSkinned),
                pipeline(ScenePipeline::DepthPrepassTwoSided), pipeline(ScenePipeline::DepthPrepassMasked),
                pipeline(ScenePipeline::DepthPrepassMaskedTwoSided)};
            inputs.bindings = bindings;
            inputs.sceneDepth = sceneDepth;
            inputs.draws = visible;
            inputs.parallelThreshold = settings.parallelThreshold;
            if (addDepthPrepass(graph, std::move(inputs))) {
                stats.parallelRecording = 1;
            }
            break;
        }
        case FramePass::AmbientOcclusion:
            occlusion = addSsaoPasses(graph,
                {pipeline(ScenePipeline::SSAO), pipeline(ScenePipeline::SSAOBlur), bindings, sceneDepth, width, height,
                    settings.ssaoRadius, settings.ssaoPower})
                            .occlusion;
            stats.ssaoUsed = 1;
            break;
        case FramePass::Sky:
            addSkyPass(graph, {pipeline(ScenePipeline::Sky), bindings, sceneColor});
            break;
        case FramePass::Opaque: {
            OpaquePassInputs inputs;
            inputs.pipelines = {pipeline(ScenePipeline::OpaquePBR), pipeline(ScenePipeline::OpaquePBRTwoSided),
                pipeline(ScenePipeline::OpaquePBRSkinned)};
            inputs.bindings = bindings;
            inputs.sceneColor = sceneColor;
            inputs.sceneDepth = sceneDepth;
            inputs.sunShadowAtlas = sunShadowAtlas;
            inputs.localShadowAtlas = localShadowAtlas;
            inputs.virtualShadowPool = virtualShadows.pool;
            inputs.virtualShadowPageTable = virtualShadows.pageTable;
            inputs.occlusion = occlusion;
            inputs.shadowOption = settings.shadowOption;
            inputs.draws = visible;
            inputs.parallelThreshold = settings.parallelThreshold;
            if (addOpaquePass(graph, std::move(inputs))) {
                stats.parallelRecording = 1;
            }
            break;
        }
        case FramePass::Decals:
            stats.draws += addDecalPass(graph,
                {pipeline(ScenePipeline::Decals), bindings, sceneColor, sceneDepth,
                    &context_.meshes().primitive(MeshPrimitive::Cube), prepared.draws->decals});
            break;
        case FramePass::Water:
            stats.draws += addWaterPass(graph,
                {pipeline(ScenePipeline::Water), bindings, sceneColor, sceneDepth, prepared.draws->waterMesh,
                    prepared.draws->water});
            break;
        case FramePass::Grid:
            // Its draw is already in the count the frame set-up made.
            addGridPass(graph, {pipeline(ScenePipeline::EditorGrid), bindings, sceneColor, sceneDepth});
            break;
        case FramePass::Particles:
            addSceneParticlesPass(graph, *this, particles, bindings, sceneColor, sceneDepth);
            break;
        case FramePass::SunShafts:
            addSunShaftsPasses(graph, {pipeline(ScenePipeline::SunShafts), pipeline(ScenePipeline::SunShaftsAdd),
                                          bindings, sceneColor, sceneDepth, width, height});
            break;
        case FramePass::DepthOfField:
            current = addDepthOfFieldPass(
                graph, {pipeline(ScenePipeline::DepthOfField), bindings, sceneColor, sceneDepth, width, height});
            break;
        case FramePass::Bloom:
            bloom = addBloomPasses(graph,
                {pipeline(ScenePipeline::BloomDownsample), pipeline(ScenePipeline::BloomUpsample), bindings, current,
                    width, height});
            stats.draws += bloom.draws();
            break;
        case FramePass::Tonemap: {
            TonemapPassInputs inputs;
            inputs.bindings = bindings;
            inputs.color = current;
            inputs.bloom = bloom.bloom;
            inputs.bloomLevels = bloom.levels;
            inputs.fxaa = settings.fxaa;
            inputs.exposure = environment.exposure;
            inputs.bloomIntensity = environment.bloomIntensity;
            inputs.vignette = environment.vignette;
            if (settings.fxaa) {
                ldr = graph.createImage("LDR", {gpu::Format::RGBA16_FLOAT, width, height});
                inputs.target = ldr;
                inputs.targetFormat = gpu::Format::RGBA16_FLOAT;
            } else {
                inputs.target = output;
                inputs.targetFormat = outputFormat;
            }
            inputs.pipeline = outputPipeline(OutputPass::Tonemap, inputs.targetFormat);
            addTonemapPass(graph, inputs);
            break;
        }
        case FramePass::Fxaa:
            addFxaaPass(graph, {outputPipeline(OutputPass::Fxaa, outputFormat), bindings, ldr, output, outputFormat});
            stats.draws += 1;
            break;
        case FramePass::Overlay:
            addFrameOverlayPass(graph, frame, context_.gpu(), overlay,
                {outputPipeline(OutputPass::Overlay, outputFormat), bindings, output, outputFormat});
            stats.draws += 1;
            break;
        case FramePass::Sprites:
            if (addSprites(graph, frame, *settings.sprites, camera, bindings, output, outputFormat, extent)) {
                stats.draws += 1;
            }
            break;
        case FramePass::Hud:
            addHud(graph, frame, *settings.hud, bindings, output, outputFormat, extent);
            stats.draws += 1;
            break;
        }
    }

    lastFramePasses_.clear();
    lastFrameSamples_.clear();
    for (const RenderGraph::Pass& pass : graph.passes()) {
        lastFramePasses_.push_back(pass.name);
        std::vector<std::string>& sampled = lastFrameSamples_.emplace_back();
        for (const RenderGraph::Access& access : pass.accesses) {
            if (access.kind == RenderGraph::AccessKind::Sampled) {
                sampled.push_back(graph.resources()[access.image].name);
            }
        }
    }
    lastFrameImages_.clear();
    for (const RenderGraph::Resource& image : graph.resources()) {
        lastFrameImages_.push_back(image.name);
    }
    return stats;
}

} // namespace orvane::render
