#pragma once

// The scene renderer: turns one view of a scene into the passes of one frame's
// render graph (build, for the frame driver). It owns what outlives a frame and
// belongs to scene drawing: the fixed pipelines of the passes (all made at
// construction, in table order), the pipelines that draw into the output image (made
// lazily once per output format), the model-surface cache, the landscape cache, the
// features' state (SceneFeatures: the virtual shadow map with its persistent pool and
// page table, the sprite atlases, the HUD font), and a frame counter that ages the
// landscape cache.
//
// Failures: a missing shader or a pipeline the device refuses throws out of the
// constructor (rhi::VulkanError "could not create pipeline <name>"), and so the frame
// driver's construction fails; an output pipeline that cannot be made throws out of
// outputPipeline and build, caching nothing, so the next frame asks again; when the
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
#include <vector>

#include <vulkan/vulkan_core.h>

#include <orvane/frame/RGImage.h>
#include <orvane/frame/SceneDrawStats.h>
#include <orvane/gpu/Format.h>
#include <orvane/gpu/Pipeline.h>
#include <orvane/gpu/Texture.h>
#include <orvane/passes/ScenePipelines.h>
#include <orvane/render/Fwd.h>
#include <orvane/renderer/Export.h>

#include "FrameBuilder.h"
#include "scene/DrawGathering.h"
#include "scene/LandscapeCache.h"
#include "scene/ModelSurfaceCache.h"
#include "scene/SceneFeatures.h"
#include "scene/SceneFrame.h"

namespace orvane::render {

struct FrameBindings;
struct ShadowPipelines;

class ORVANE_RENDERER_API SceneRenderer final : public FrameBuilder, private DrawResources {
public:
    using ModelSurface = render::ModelSurface;
    using LandscapeEntry = render::LandscapeEntry;

    explicit SceneRenderer(RenderContext& context);
    ~SceneRenderer() override;

    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    SceneDrawStats build(RenderGraph& graph, FrameResources& frame, const Scene& scene, const CameraView& camera,
                         const RenderSettings& settings, RGImage output, gpu::Format outputFormat, VkExtent2D extent,
                         double time) override;
    // Passed on to the features (SceneFeatures), in their order.
    void beginFrame(std::uint32_t slot) override;
    void frameSubmitted(bool submitted) override;

    // The frame set-up: statistics reset, camera, screen and environment constants,
    // the sky environment (waiting for it with waitForAssets), the lights, the sun-shaft vector, the light grid with the uploads of the local
    // lights and the grid, the camera frustum and the frame counter, the draw lists
    // with the uploads of the objects and joints, the draw count, and the upload of
    // the constants.
    SceneFrame setUpFrame(FrameResources& frame, const Scene& scene, const CameraView& camera,
                          const RenderSettings& settings, VkExtent2D extent, double time);

    gpu::IGraphicsPipeline* pipeline(ScenePipeline which) const { return pipelines_[static_cast<std::size_t>(which)]; }
    // The pipeline a pass that draws into the output image describes with `describe`,
    // for an output of `format`: made on the first call for the pair, the same one
    // afterwards (passes that name the same description share it).
    gpu::IGraphicsPipeline* outputPipeline(PipelineDesc (*describe)(), gpu::Format format);
    // The caster pipelines every shadow pass draws with (cascades, local views,
    // virtual pages).
    ShadowPipelines shadowCasterPipelines() const;

    std::uint64_t frameCounter() const { return frameCounter_; }
    // The names of the passes and images of the last frame built, in the order they
    // were added (for tests).
    const std::vector<std::string>& lastFramePasses() const { return lastFramePasses_; }
    const std::vector<std::string>& lastFrameImages() const { return lastFrameImages_; }
    // For each pass of lastFramePasses(), the names of the images it samples.
    const std::vector<std::vector<std::string>>& lastFrameSamples() const { return lastFrameSamples_; }
    const LandscapeCache& landscape() const { return landscape_; }

private:
    struct OutputPipeline {
        PipelineDesc (*describe)() = nullptr;
        gpu::Format format = gpu::Format::UNKNOWN;
        gpu::GraphicsPipelineHandle pipeline;
    };

    // The frame's shadows (SceneRendererShadows.cpp). The set-up, while the lights are
    // gathered: which sun technique runs, the cascade constants, the local shadow
    // views with their lights' first view written into the light records, and whether
    // culled draws stay shadow casters.
    void setUpShadows(SceneFrame& frame, const Scene& scene, const CameraView& camera, const RenderSettings& settings);

    // DrawResources
    const GpuMesh* meshFor(const MeshRendererComponent& meshRenderer, AssetLibrary* assets, bool wait) override;
    const GpuMesh* procedural(const std::string& key, std::uint64_t version,
                              const std::function<MeshData()>& build) override;
    std::uint32_t textureIndex(AssetLibrary& assets, const std::string& reference, bool srgb, bool wait) override;
    ModelSurface modelSurface(AssetLibrary& assets, const std::string& meshKey) override;

    ModelSurfaceCache modelSurfaces_;
    RenderContext& context_;
    std::array<gpu::GraphicsPipelineHandle, kScenePipelineCount> pipelines_;
    SceneFeatures features_;
    std::vector<OutputPipeline> outputPipelines_; // a handful: one per output pass and format
    LandscapeCache landscape_;
    std::uint64_t frameCounter_ = 0;
    DrawLists draws_;
    gpu::TextureHandle passImagePlaceholder_; // fallback bindless mode only
    std::vector<std::string> lastFramePasses_;
    std::vector<std::string> lastFrameImages_;
    std::vector<std::vector<std::string>> lastFrameSamples_;
};

} // namespace orvane::render
