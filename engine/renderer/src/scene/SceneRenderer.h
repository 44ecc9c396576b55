#pragma once

// The scene renderer: turns one view of a scene into the passes of one frame's
// render graph (build, for the frame driver). It owns what outlives a frame and
// belongs to scene drawing: the fixed pipelines of the passes (all made at
// construction, in table order), the pipelines that draw into the output image (made
// lazily once per output format), the model-surface cache, the landscape cache, the
// virtual shadow map with its persistent pool and page table, the persistent
// textures of the later passes with their bindless slots, and a frame counter that
// ages the landscape cache.
//
// Failures: a missing shader or a pipeline the device refuses throws out of the
// constructor (rhi::VulkanError "could not create pipeline <name>"), and so the frame
// driver's construction fails; an output pipeline that cannot be made throws out of
// outputPipeline and build, leaving its cache slot empty for the next frame; when the
// virtual shadow map's textures cannot be made, build throws rhi::VulkanError "could
// not create the virtual shadow map" (VK_ERROR_OUT_OF_DEVICE_MEMORY) and tries again
// next frame. Missing assets are no error: the item is skipped or drawn without them.
//
// Lifetime: the GPU is idle when it is destroyed (the frame driver waits). Threads:
// the thread that owns the frame driver; only the draw preparation runs on the job
// system, inside build.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <vulkan/vulkan_core.h>

#include <orvane/frame/FrameConstants.h>
#include <orvane/frame/RGImage.h>
#include <orvane/frame/SceneDrawStats.h>
#include <orvane/gpu/Format.h>
#include <orvane/gpu/Pipeline.h>
#include <orvane/gpu/Texture.h>
#include <orvane/passes/ScenePipelines.h>
#include <orvane/render/Fwd.h>
#include <orvane/renderer/Export.h>

#include "FrameBuilder.h"
#include "hud/HudFontTexture.h"
#include "scene/DrawGathering.h"
#include "scene/FrameData.h"
#include "scene/LandscapeCache.h"
#include "scene/ModelSurfaceCache.h"
#include "shadows/LocalShadowViews.h"
#include "shadows/VirtualShadowMap.h"
#include "shadows/VirtualShadowTextures.h"
#include "sprites/SpriteAtlasTextures.h"

namespace orvane::render {

struct FrameBindings;
struct ShadowPipelines;

// What the frame set-up computed before any pass is added; the draw lists belong to
// the scene renderer and stay valid until its next frame begins.
struct SceneFrame {
    SceneDrawStats stats;
    FrameConstants constants; // as uploaded
    FrameLights lights;
    // The sky environment bound for the frame (its textures are the passes' to bind in
    // the fallback mode); null when the scene has none or it is not ready.
    const EnvironmentCache::Gpu* environment = nullptr;
    bool sunShadows = false; // sun shadows run (cascades or virtual)
    bool virtualShadows = false; // the sun's shadows come from the virtual shadow map
    bool keepCulledObjects = false; // culled draws keep objects and shadow-caster items
    std::uint32_t cascadeTile = 0; // side of one sun cascade tile; 0 without cascades
    std::vector<LocalShadowView> localShadowViews; // in view order
    std::uint32_t localShadowAtlas = 0; // side of the local shadow atlas; 0 without views
    const DrawLists* draws = nullptr;
    // With the virtual shadow map: this frame's pages to draw and page table.
    VsmFrame virtualShadowFrame;
};

// The images the virtual shadow map's passes leave for the opaque pass.
struct VirtualShadowImages {
    RGImage pool;
    RGImage pageTable;
};

class ORVANE_RENDERER_API SceneRenderer final : public FrameBuilder, private DrawResources {
public:
    using ModelSurface = render::ModelSurface;
    using LandscapeEntry = render::LandscapeEntry;

    // The pipelines that draw into the output image, one cache each.
    enum class OutputPass : std::uint8_t {
        Tonemap,
        Fxaa,
        Overlay,
        Screen2D, // sprites and HUD share it
    };

    explicit SceneRenderer(RenderContext& context);
    ~SceneRenderer() override;

    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    SceneDrawStats build(RenderGraph& graph, FrameResources& frame, const Scene& scene, const CameraView& camera,
        const RenderSettings& settings, RGImage output, gpu::Format outputFormat, VkExtent2D extent,
        double time) override;
    // Lets go of the sprite atlases that no frame in flight reads any more.
    void beginFrame(std::uint32_t slot) override;
    // Pages drawn by the frame of the last build stay cached only once it was submitted.
    void frameSubmitted(bool submitted) override;

    // The frame set-up: statistics reset, camera, screen and environment constants,
    // the sky environment (waiting for it with waitForAssets), the lights, the sun-shaft vector, the light grid with the uploads of the local
    // lights and the grid, the camera frustum and the frame counter, the draw lists
    // with the uploads of the objects and joints, the draw count, and the upload of
    // the constants.
    SceneFrame setUpFrame(FrameResources& frame, const Scene& scene, const CameraView& camera,
        const RenderSettings& settings, VkExtent2D extent, double time);

    gpu::IGraphicsPipeline* pipeline(ScenePipeline which) const { return pipelines_[static_cast<std::size_t>(which)]; }
    // The pipeline of `pass` for an output of `format`: made on the first call for
    // the format, the same one afterwards.
    gpu::IGraphicsPipeline* outputPipeline(OutputPass pass, gpu::Format format);

    std::uint64_t frameCounter() const { return frameCounter_; }
    // The names of the passes and images of the last frame built, in the order they
    // were added (for tests).
    const std::vector<std::string>& lastFramePasses() const { return lastFramePasses_; }
    const std::vector<std::string>& lastFrameImages() const { return lastFrameImages_; }
    // For each pass of lastFramePasses(), the names of the images it samples.
    const std::vector<std::vector<std::string>>& lastFrameSamples() const { return lastFrameSamples_; }
    const LandscapeCache& landscape() const { return landscape_; }

    // The passes whose wiring needs the state the scene renderer keeps across frames,
    // for the rows of the frame pass table.
    //
    // The "HUD" pass of `canvas` (not empty); makes the font and its atlas on first use.
    void addHud(RenderGraph& graph, FrameResources& frame, const HudCanvas& canvas, const FrameBindings& bindings,
        RGImage output, gpu::Format outputFormat, VkExtent2D extent);
    // The casters culled per cascade or view on the job system and the pass added;
    // the draws counted. Each returns the atlas.
    RGImage addSunShadows(RenderGraph& graph, const SceneFrame& frame, const FrameBindings& bindings,
        const RenderSettings& settings, SceneDrawStats& stats);
    RGImage addLocalShadows(
        RenderGraph& graph, const SceneFrame& frame, const FrameBindings& bindings, SceneDrawStats& stats);
    // The "Sprites" pass of a batch that is not empty: false, adding nothing, when
    // every sprite is culled.
    bool addSprites(RenderGraph& graph, FrameResources& frame, const SpriteBatch& batch, const CameraView& camera,
        const FrameBindings& bindings, RGImage output, gpu::Format outputFormat, VkExtent2D extent);
    // Imports the pool and the page table (made on first use) and adds the page-table
    // upload and, when pages are due, their drawing.
    VirtualShadowImages addVirtualShadowPasses(RenderGraph& graph, SceneFrame& frame, const FrameBindings& bindings,
        const RenderSettings& settings, SceneDrawStats& stats);

private:
    using OutputPipelineCache = std::unordered_map<std::uint32_t, gpu::GraphicsPipelineHandle>;

    gpu::IGraphicsPipeline* outputPipeline(OutputPipelineCache& cache, const PipelineDesc& desc, gpu::Format format);

    // The frame's shadows (SceneRendererShadows.cpp). The set-up, while the lights are
    // gathered: which sun technique runs, the cascade constants, the local shadow
    // views with their lights' first view written into the light records, and whether
    // culled draws stay shadow casters.
    void setUpShadows(SceneFrame& frame, const Scene& scene, const CameraView& camera, const RenderSettings& settings);
    // The caster pipelines every shadow pass draws with (cascades, local views,
    // virtual pages).
    ShadowPipelines shadowCasterPipelines() const;

    // The virtual shadow map (SceneRendererVirtualShadows.cpp): its part of the frame
    // set-up (after the draw gathering), its update from the frame's casters, its
    // constants and statistics.
    void setUpVirtualShadows(SceneFrame& frame, const CameraView& camera, const RenderSettings& settings);

    // DrawResources
    const GpuMesh* meshFor(const MeshRendererComponent& meshRenderer, AssetLibrary* assets, bool wait) override;
    const GpuMesh* procedural(
        const std::string& key, std::uint64_t version, const std::function<MeshData()>& build) override;
    std::uint32_t textureIndex(AssetLibrary& assets, const std::string& reference, bool srgb, bool wait) override;
    ModelSurface modelSurface(AssetLibrary& assets, const std::string& meshKey) override;

    ModelSurfaceCache modelSurfaces_;
    RenderContext& context_;
    std::array<gpu::GraphicsPipelineHandle, kScenePipelineCount> pipelines_;
    VirtualShadowMap virtualShadowMap_;
    VirtualShadowTextures virtualShadowTextures_;
    OutputPipelines outputDescs_;
    std::array<OutputPipelineCache, 4> outputCaches_; // by OutputPass
    HudFontTexture hudFont_;
    SpriteAtlasTextures spriteAtlas_;
    LandscapeCache landscape_;
    std::uint64_t frameCounter_ = 0;
    DrawLists draws_;
    gpu::TextureHandle passImagePlaceholder_; // fallback bindless mode only
    std::vector<std::string> lastFramePasses_;
    std::vector<std::string> lastFrameImages_;
    std::vector<std::vector<std::string>> lastFrameSamples_;
};

} // namespace orvane::render
