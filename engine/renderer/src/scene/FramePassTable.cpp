/*
 * Turns what the frame set-up left into an ordered list of graph passes. framePassConditions
 * reduces the handles and settings to plain flags and counts, each row's condition reads only
 * those, and its wire function hands images on through FrameHandles. Shadow atlases and occlusion
 * flow into the opaque pass, while `current`, `bloom` and `ldr` carry the picture through
 * post-processing to the output. A skipped pass leaves its handle as it was, so later wiring
 * passes on a default image or, for `current`, the earlier picture. Row order therefore matters: a
 * reader placed before its writer would get the stale handle.
 */
#include "scene/FramePassTable.h"

#include <array>
#include <utility>

#include <orvane/core/JobSystem.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/passes/BloomPass.h>
#include <orvane/passes/DecalsPass.h>
#include <orvane/passes/DepthOfFieldPass.h>
#include <orvane/passes/DepthPrepassPass.h>
#include <orvane/passes/FxaaPass.h>
#include <orvane/passes/GridPass.h>
#include <orvane/passes/LocalShadowsPass.h>
#include <orvane/passes/OpaquePass.h>
#include <orvane/passes/OverlayPass.h>
#include <orvane/passes/SkyPass.h>
#include <orvane/passes/SsaoPass.h>
#include <orvane/passes/SunShadowPass.h>
#include <orvane/passes/SunShaftsPass.h>
#include <orvane/passes/TonemapPass.h>
#include <orvane/passes/WaterPass.h>
#include <orvane/render/MeshCache.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/SpriteBatch.h>
#include <orvane/runtime/HudCanvas.h>
#include <orvane/scene/EnvironmentSettings.h>
#include <orvane/scene/Scene.h>

#include "overlay/FrameOverlayPass.h"
#include "scene/FrameHandles.h"
#include "scene/SceneRendererParticles.h"
#include "shadows/LocalShadowViews.h"
#include "shadows/ShadowCasterCulling.h"
#include "shadows/SunCascades.h"

namespace orvane::render {
namespace {

bool always(const FramePassConditions&)
{
    return true;
}

// Never true together with virtualShadowsRun, because framePassConditions clears this flag when
// the virtual shadow map is in use; a frame gets one kind of sun shadow or neither.
bool sunCascadesRun(const FramePassConditions& c)
{
    return c.sunCascades;
}

bool virtualShadowsRun(const FramePassConditions& c)
{
    return c.virtualShadows;
}

bool localShadowsRun(const FramePassConditions& c)
{
    return c.localShadowViews > 0;
}

// The decision belongs to ssaoRuns, which weighs the setting together with the draw count and
// output size. When it declines, `occlusion` keeps its default and the opaque pass is wired with
// that.
bool ssaoRunsFor(const FramePassConditions& c)
{
    return ssaoRuns(c.ssao, c.visibleDraws, c.width, c.height);
}

bool decalsRun(const FramePassConditions& c)
{
    return c.decals > 0;
}

bool waterRuns(const FramePassConditions& c)
{
    return c.waterSurfaces > 0;
}

bool gridRuns(const FramePassConditions& c)
{
    return c.showGrid;
}

bool particlesRun(const FramePassConditions& c)
{
    return c.particleVertices > 0;
}

// Both values come from the frame's sun-shaft vector, which stays 0 without a visible sun, so the
// decision needs no separate sun flag.
bool shaftsRun(const FramePassConditions& c)
{
    return sunShaftsRun(c.sunShaftIntensity, c.sunShaftFade);
}

bool blurRuns(const FramePassConditions& c)
{
    return depthOfFieldRuns(c.depthOfFieldBlur);
}

// The chain itself adds nothing when the frame is too small for one level.
bool bloomRuns(const FramePassConditions& c)
{
    return c.bloom && c.bloomIntensity > 0.0f;
}

bool fxaaRuns(const FramePassConditions& c)
{
    return c.fxaa;
}

bool overlayRuns(const FramePassConditions& c)
{
    return c.overlayVertices > 0;
}

bool spritesRun(const FramePassConditions& c)
{
    return c.sprites;
}

// wireHud leads to code that dereferences the settings' canvas, so this condition is also what
// keeps a null canvas away from it.
bool hudRuns(const FramePassConditions& c)
{
    return c.hud;
}

// The casters culled per cascade on the job system.
void wireSunShadow(FrameHandles& f)
{
    const SceneFrame& prepared = f.prepared;
    ShadowDrawLists lists = cullSunCascadeCasters(prepared.draws->shadowCasters,
                                                  prepared.constants.cascadeViewProjection, &JobSystem::global());
    // Counted before the loop below moves the lists out; afterwards the moved-from lists could no
    // longer be relied on for a count.
    f.stats.draws += shadowDrawCount(lists);

    SunShadowPassInputs inputs;
    inputs.pipelines = f.renderer.shadowCasterPipelines();
    inputs.bindings = f.bindings;
    inputs.depthFormat = f.context.depthFormat();
    // The atlas is two tiles on a side: a cascade tile of 1024 gives a 2048 atlas with room for
    // four tiles.
    inputs.atlasSize = 2 * prepared.cascadeTile;
    inputs.parallelThreshold = f.settings.parallelThreshold;
    for (std::uint32_t i = 0; i < lists.size(); ++i) {
        const glm::uvec2 origin = sunCascadeTileOrigin(i, prepared.cascadeTile);
        // The index serves both as the cascade number and, through sunCascadeTileOrigin, as the
        // choice of tile, so the lists must stay in cascade order.
        inputs.cascades.push_back(
            {{ShadowDrawMode::Cascade, i, {origin.x, origin.y, prepared.cascadeTile}}, std::move(lists[i])});
    }
    const ShadowPassResult result = addSunShadowPass(f.graph, std::move(inputs));
    f.stats.sunShadowsUsed = 1;
    // The flag is only ever raised here, never cleared, because the depth prepass and opaque pass
    // report into the same field and one parallel pass is enough to set it.
    if (result.parallel) {
        f.stats.parallelRecording = 1;
    }
    f.sunShadowAtlas = result.atlas;
}

void wireVirtualShadows(FrameHandles& f)
{
    // Stores both the page pool and the page table, which wireOpaque reads as separate inputs.
    f.virtualShadows = f.features.virtualShadows.addPasses(f);
}

// The casters culled per view on the job system.
void wireLocalShadows(FrameHandles& f)
{
    const SceneFrame& prepared = f.prepared;
    ShadowDrawLists lists =
        cullLocalShadowCasters(prepared.draws->shadowCasters, prepared.localShadowViews, &JobSystem::global());
    // Taken while the lists are still whole, since the loop below moves each one into its view.
    f.stats.draws += shadowDrawCount(lists);

    LocalShadowsPassInputs inputs;
    inputs.pipelines = f.renderer.shadowCasterPipelines();
    inputs.bindings = f.bindings;
    inputs.depthFormat = f.context.depthFormat();
    inputs.atlasSize = prepared.localShadowAtlas;
    // Tile size follows from the atlas and the fixed number of views per row: with 4 views per
    // row, a 4096 atlas would give tiles of 1024. localShadowTileOrigin is given the same atlas
    // size, so origins and tile size agree.
    const std::uint32_t tile = prepared.localShadowAtlas / kLocalShadowViewsPerRow;
    for (std::uint32_t v = 0; v < lists.size(); ++v) {
        const glm::uvec2 origin = localShadowTileOrigin(v, prepared.localShadowAtlas);
        inputs.views.push_back({{ShadowDrawMode::LocalView, v, {origin.x, origin.y, tile}}, std::move(lists[v])});
    }
    f.localShadowAtlas = addLocalShadowsPass(f.graph, std::move(inputs));
}

void wireDepthPrepass(FrameHandles& f)
{
    const SceneRenderer& r = f.renderer;
    DepthPrepassInputs inputs;
    // The pipelines are matched by position, so this order has to follow the member order of the
    // inputs' pipeline set.
    inputs.pipelines = {r.pipeline(ScenePipeline::DepthPrepass), r.pipeline(ScenePipeline::DepthPrepassSkinned),
                        r.pipeline(ScenePipeline::DepthPrepassTwoSided), r.pipeline(ScenePipeline::DepthPrepassMasked),
                        r.pipeline(ScenePipeline::DepthPrepassMaskedTwoSided)};
    inputs.bindings = f.bindings;
    inputs.sceneDepth = f.sceneDepth;
    // The same visible list that wireOpaque draws, so depth and colour are laid down from one set
    // of draws.
    inputs.draws = f.prepared.draws->visible;
    inputs.parallelThreshold = f.settings.parallelThreshold;
    if (addDepthPrepass(f.graph, std::move(inputs))) {
        f.stats.parallelRecording = 1;
    }
}

void wireSsao(FrameHandles& f)
{
    // Reads the scene depth, so its row follows DepthPrepass, and leaves the occlusion image for
    // the opaque pass, so it precedes Opaque.
    f.occlusion = addSsaoPasses(f.graph, {f.renderer.pipeline(ScenePipeline::SSAO),
                                          f.renderer.pipeline(ScenePipeline::SSAOBlur), f.bindings, f.sceneDepth,
                                          f.extent.width, f.extent.height, f.settings.ssaoRadius, f.settings.ssaoPower})
                      .occlusion;
    f.stats.ssaoUsed = 1;
}

void wireSky(FrameHandles& f)
{
    // Only the scene colour is passed, with no depth image among the inputs; the row stands before
    // Opaque so that geometry is drawn over the sky.
    addSkyPass(f.graph, {f.renderer.pipeline(ScenePipeline::Sky), f.bindings, f.sceneColor});
}

void wireOpaque(FrameHandles& f)
{
    const SceneRenderer& r = f.renderer;
    OpaquePassInputs inputs;
    inputs.pipelines = {r.pipeline(ScenePipeline::Opaque), r.pipeline(ScenePipeline::OpaqueTwoSided),
                        r.pipeline(ScenePipeline::OpaqueSkinned)};
    inputs.bindings = f.bindings;
    inputs.sceneColor = f.sceneColor;
    inputs.sceneDepth = f.sceneDepth;
    // These handles are filled only by the shadow and SSAO rows that ran. With virtual shadows,
    // for example, the cascade atlas is still a default image while pool and page table are set.
    inputs.sunShadowAtlas = f.sunShadowAtlas;
    inputs.localShadowAtlas = f.localShadowAtlas;
    inputs.virtualShadowPool = f.virtualShadows.pool;
    inputs.virtualShadowPageTable = f.virtualShadows.pageTable;
    inputs.occlusion = f.occlusion;
    inputs.shadowOption = f.settings.shadowOption;
    inputs.draws = f.prepared.draws->visible;
    inputs.parallelThreshold = f.settings.parallelThreshold;
    if (addOpaquePass(f.graph, std::move(inputs))) {
        f.stats.parallelRecording = 1;
    }
}

void wireDecals(FrameHandles& f)
{
    // The pass reports how many draws it added, and that number goes straight into the statistics.
    f.stats.draws +=
        addDecalsPass(f.graph, {f.renderer.pipeline(ScenePipeline::Decals), f.bindings, f.sceneColor, f.sceneDepth,
                                &f.context.meshes().primitive(MeshPrimitive::Cube), f.prepared.draws->decals});
}

void wireWater(FrameHandles& f)
{
    f.stats.draws += addWaterPass(f.graph, {f.renderer.pipeline(ScenePipeline::Water), f.bindings, f.sceneColor,
                                            f.sceneDepth, f.prepared.draws->waterMesh, f.prepared.draws->water});
}

void wireGrid(FrameHandles& f)
{
    // Its draw is already in the count the frame set-up made.
    addGridPass(f.graph, {f.renderer.pipeline(ScenePipeline::Grid), f.bindings, f.sceneColor, f.sceneDepth});
}

void wireParticles(FrameHandles& f)
{
    addSceneParticlesPass(f.graph, f.renderer, f.particles, f.bindings, f.sceneColor, f.sceneDepth);
}

void wireSunShafts(FrameHandles& f)
{
    // Works on the scene colour itself and leaves `current` alone. It has to come before
    // DepthOfField, which reads the scene colour and then points `current` at its own result.
    addSunShaftsPasses(f.graph,
                       {f.renderer.pipeline(ScenePipeline::SunShafts), f.renderer.pipeline(ScenePipeline::SunShaftsAdd),
                        f.bindings, f.sceneColor, f.sceneDepth, f.extent.width, f.extent.height});
}

void wireDepthOfField(FrameHandles& f)
{
    // From here on bloom and tonemapping read the blurred image; when this row is skipped, they
    // read whatever `current` held before, the scene colour.
    f.current = addDepthOfFieldPass(f.graph, {f.renderer.pipeline(ScenePipeline::DepthOfField), f.bindings,
                                              f.sceneColor, f.sceneDepth, f.extent.width, f.extent.height});
}

void wireBloom(FrameHandles& f)
{
    // Built from `current`, so bloom spreads from the blurred picture when depth of field ran.
    f.bloom = addBloomPasses(f.graph, {f.renderer.pipeline(ScenePipeline::BloomDownsample),
                                       f.renderer.pipeline(ScenePipeline::BloomUpsample), f.bindings, f.current,
                                       f.extent.width, f.extent.height});
    f.stats.draws += f.bloom.draws();
}

void wireTonemap(FrameHandles& f)
{
    const EnvironmentSettings& environment = f.scene.environment();
    TonemapPassInputs inputs;
    inputs.bindings = f.bindings;
    inputs.color = f.current;
    // Without the Bloom row these come from a default BloomResult, while the scene's intensity is
    // still passed below.
    inputs.bloom = f.bloom.bloom;
    inputs.bloomLevels = f.bloom.levels;
    inputs.fxaa = f.settings.fxaa;
    inputs.exposure = environment.exposure;
    inputs.bloomIntensity = environment.bloomIntensity;
    inputs.vignette = environment.vignette;
    // The same setting feeds the FXAA row's condition, so the intermediate image is made exactly
    // when a later pass will carry it to the output. If the two tests differed, either the output
    // would miss the picture or FXAA would read an unset image.
    if (f.settings.fxaa) {
        f.ldr = f.graph.createImage("LDR", {gpu::Format::RGBA16_FLOAT, f.extent.width, f.extent.height});
        inputs.target = f.ldr;
        inputs.targetFormat = gpu::Format::RGBA16_FLOAT;
    } else {
        inputs.target = f.output;
        inputs.targetFormat = f.outputFormat;
    }
    // Chosen after the branch because the pipeline depends on the target's format, which differs
    // between the intermediate image and the output.
    inputs.pipeline = f.renderer.outputPipeline(tonemapPipeline, inputs.targetFormat);
    addTonemapPass(f.graph, inputs);
}

void wireFxaa(FrameHandles& f)
{
    addFxaaPass(f.graph,
                {f.renderer.outputPipeline(fxaaPipeline, f.outputFormat), f.bindings, f.ldr, f.output, f.outputFormat});
    f.stats.draws += 1;
}

void wireOverlay(FrameHandles& f)
{
    // Draws onto the output after tonemapping and FXAA, so overlay lines are neither tone-mapped
    // nor smoothed.
    addFrameOverlayPass(
        f.graph, f.frame, f.context.gpu(), f.overlay,
        {f.renderer.outputPipeline(overlayPipeline, f.outputFormat), f.bindings, f.output, f.outputFormat});
    f.stats.draws += 1;
}

void wireSprites(FrameHandles& f)
{
    // The feature may decline to add its pass, so the draw is counted only on success.
    if (f.features.sprites.addPass(f)) {
        f.stats.draws += 1;
    }
}

void wireHud(FrameHandles& f)
{
    f.features.hud.addPass(f);
    f.stats.draws += 1;
}

// Sized by its rows, so adding a pass touches only its own row.
constexpr auto kFramePassTable = std::to_array<FramePassRow>({
    {"SunShadow", sunCascadesRun, wireSunShadow},
    {"VirtualShadowPageTable", virtualShadowsRun, wireVirtualShadows},
    {"LocalShadows", localShadowsRun, wireLocalShadows},
    {"DepthPrepass", always, wireDepthPrepass},
    {"SSAO", ssaoRunsFor, wireSsao},
    {"Sky", always, wireSky},
    {"Opaque", always, wireOpaque},
    {"Decals", decalsRun, wireDecals},
    {"Water", waterRuns, wireWater},
    {"Grid", gridRuns, wireGrid},
    {"Particles", particlesRun, wireParticles},
    {"SunShafts", shaftsRun, wireSunShafts},
    {"DepthOfField", blurRuns, wireDepthOfField},
    {"Bloom", bloomRuns, wireBloom},
    {"Tonemap", always, wireTonemap},
    {"FXAA", fxaaRuns, wireFxaa},
    {"Overlay", overlayRuns, wireOverlay},
    {"Sprites", spritesRun, wireSprites},
    {"HUD", hudRuns, wireHud},
});

} // namespace

// Must be called after the set-up has filled the constants and culled the draws, since it copies
// values and later changes to the handles do not reach the result.
FramePassConditions framePassConditions(const FrameHandles& frame)
{
    const SceneFrame& prepared = frame.prepared;
    const RenderSettings& settings = frame.settings;
    FramePassConditions conditions;
    // With both flags set, cascades come out false and virtual shadows true; with only sunShadows
    // set, it is the reverse.
    conditions.sunCascades = prepared.sunShadows && !prepared.virtualShadows;
    conditions.virtualShadows = prepared.virtualShadows;
    conditions.localShadowViews = prepared.localShadowViews.size();
    conditions.ssao = settings.ssao;
    conditions.visibleDraws = prepared.draws->visible.size();
    conditions.width = frame.extent.width;
    conditions.height = frame.extent.height;
    conditions.particleVertices = frame.particles.vertexCount;
    conditions.bloom = settings.bloom;
    conditions.bloomIntensity = frame.scene.environment().bloomIntensity;
    conditions.decals = prepared.draws->decals.size();
    conditions.waterSurfaces = prepared.draws->water.size();
    conditions.showGrid = settings.showGrid;
    conditions.sunShaftIntensity = prepared.constants.sunShafts.z;
    conditions.sunShaftFade = prepared.constants.sunShafts.w;
    conditions.depthOfFieldBlur = prepared.constants.depthOfField.z;
    conditions.fxaa = settings.fxaa;
    conditions.overlayVertices = frame.overlay.vertices().size();
    // The null test comes first, so a frame without a batch or canvas yields false without
    // touching the pointer.
    conditions.sprites = settings.sprites != nullptr && !settings.sprites->empty();
    conditions.hud = settings.hud != nullptr && !settings.hud->empty();
    return conditions;
}

// The table has static storage, so the span stays valid for the whole run.
std::span<const FramePassRow> framePassTable()
{
    return kFramePassTable;
}

} // namespace orvane::render
