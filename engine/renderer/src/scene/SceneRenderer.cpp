/*
 * Makes the scene's pipelines and prepares a frame's data before any pass is added. setUpFrame
 * fills one SceneFrame in steps that feed each other: camera and environment constants, lights and
 * shadows, the light grid, the draw lists, then the features, and it uploads the constants last
 * because the earlier steps write into them. While draws are gathered, control comes back through
 * the DrawResources overrides, which look up meshes, textures and surfaces in the caches. The draw
 * lists stay in a member that the returned frame only points at, so the next set-up invalidates
 * them for an older SceneFrame.
 */
#include "scene/SceneRenderer.h"

#include <array>
#include <span>
#include <utility>

#include <orvane/core/JobSystem.h>
#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/FrameResources.h>
#include <orvane/frame/PassBuilder.h>
#include <orvane/frame/PassContext.h>
#include <orvane/frame/RenderGraph.h>
#include <orvane/render/LightGrid.h>
#include <orvane/render/MeshCache.h>
#include <orvane/render/RenderContext.h>
#include <orvane/render/RenderSettings.h>
#include <orvane/render/TextureCache.h>
#include <orvane/scene/CameraView.h>
#include <orvane/scene/RenderingComponents.h>
#include <orvane/scene/Scene.h>

namespace orvane::render {
namespace {

// The span points into the vector's own memory, so it must be used before `records` grows or is
// destroyed.
template <typename T>
std::span<const std::byte> recordBytes(const std::vector<T>& records)
{
    return std::as_bytes(std::span(records));
}

} // namespace

SceneRenderer::SceneRenderer(RenderContext& context) : context_(context), features_(context)
{
    PipelineFormats formats;
    formats.hdr = context.hdrFormat();
    formats.depth = context.depthFormat();
    const auto descs = scenePipelines(formats);
    // pipeline() finds an entry by casting its ScenePipeline value to an index, so the
    // descriptions have to come in the order of that enum.
    for (std::size_t i = 0; i < descs.size(); ++i) {
        pipelines_[i] = context.createPipeline(descs[i]);
    }
    if (context.passImageLayout() != nullptr) {
        // Shown where a pass binds no image of its own (fallback bindless mode only).
        const std::array<std::byte, 4> black{};
        // One mip level of one texel: 1 x 1 x 4 bytes for RGBA8, all zero, so alpha is 0 too.
        const std::array<std::span<const std::byte>, 1> mips{std::span<const std::byte>(black)};
        passImagePlaceholder_ = context.createTexture(mips, 1, 1, gpu::Format::RGBA8_UNORM, "PassImagePlaceholder");
    }
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::beginFrame(std::uint32_t slot)
{
    features_.beginFrame(slot);
}

void SceneRenderer::frameSubmitted(bool submitted)
{
    features_.frameSubmitted(submitted);
}

// A linear search keyed by the description function's address and the format; one description used
// with two formats therefore makes two entries.
gpu::IGraphicsPipeline* SceneRenderer::outputPipeline(PipelineDesc (*describe)(), gpu::Format format)
{
    for (const OutputPipeline& made : outputPipelines_) {
        if (made.describe == describe && made.format == format) {
            return made.pipeline.get();
        }
    }
    PipelineDesc forFormat = describe();
    // Replaces whatever colour formats the description named, leaving a single colour target.
    forFormat.colorFormats = {format};
    // Kept only once made, so a pipeline the device refuses is asked for again.
    gpu::GraphicsPipelineHandle pipeline = context_.createPipeline(forFormat);
    // Growing the vector moves the handles but not the pipelines they hold, so pointers returned
    // by earlier calls stay valid.
    return outputPipelines_.emplace_back(describe, format, std::move(pipeline)).pipeline.get();
}

// A component without an asset key gets its built-in primitive and needs no library. With a key
// but no library the result is null, which callers must expect; otherwise `wait` goes on to the
// mesh cache.
const GpuMesh* SceneRenderer::meshFor(const MeshRendererComponent& meshRenderer, AssetLibrary* assets, bool wait)
{
    if (meshRenderer.meshAsset.empty()) {
        return &context_.meshes().primitive(meshRenderer.mesh);
    }
    if (assets == nullptr) {
        return nullptr;
    }
    return context_.meshes().asset(*assets, meshRenderer.meshAsset, wait);
}

const GpuMesh* SceneRenderer::procedural(const std::string& key, std::uint64_t version,
                                         const std::function<MeshData()>& build)
{
    return context_.meshes().procedural(key, version, build);
}

std::uint32_t SceneRenderer::textureIndex(AssetLibrary& assets, const std::string& reference, bool srgb, bool wait)
{
    return context_.textures().index(assets, reference, srgb ? TextureColorSpace::Srgb : TextureColorSpace::Linear,
                                     wait);
}

SceneRenderer::ModelSurface SceneRenderer::modelSurface(AssetLibrary& assets, const std::string& meshKey)
{
    return modelSurfaces_.get(assets, meshKey);
}

SceneFrame SceneRenderer::setUpFrame(FrameResources& frame, const Scene& scene, const CameraView& camera,
                                     const RenderSettings& settings, VkExtent2D extent, double time)
{
    gpu::IDevice* device = context_.gpu();
    SceneFrame result;
    FrameConstants& constants = result.constants;
    const EnvironmentSettings& environment = scene.environment();

    fillCameraConstants(constants, camera, extent.width, extent.height, time);
    fillEnvironmentConstants(constants, environment, settings, camera);
    // A null result, as when the sky is not ready, leaves the environment map constants unfilled
    // and environmentReady untouched, and the frame goes on without it.
    if (!environment.skyTexture.empty() && settings.assets != nullptr) {
        result.environment =
            context_.environments().get(*settings.assets, environment.skyTexture, settings.waitForAssets);
        if (result.environment != nullptr) {
            fillEnvironmentMap(constants, environment, *result.environment);
            result.stats.environmentReady = 1;
        }
    }

    result.lights = gatherLights(scene, settings, constants);
    const FrameLights& lights = result.lights;
    result.stats.lights = lights.directional + static_cast<std::uint32_t>(lights.local.size());
    constants.shadowMode.y = static_cast<float>(RenderContext::kShadowCompareSampler);
    // Has to run before the local lights are uploaded, because it writes shadow view indices into
    // their records. It also decides sunShadows and keepCulledObjects, which the light counts and
    // the draw gathering read below.
    setUpShadows(result, scene, camera, settings);
    fillSunShafts(constants, lights, environment, camera);

    // The sun is the first directional light.
    constants.lightCounts =
        glm::uvec4(lights.directional, result.sunShadows ? 0u : kNoShadowedSun, RenderContext::kMaterialSampler, 0u);
    const LightGrid grid =
        buildLightGrid(lights.local, camera.view, camera.projection, extent.width, extent.height, kLightGridTileSize);
    constants.lightGridSize = glm::uvec4(grid.tilesX, grid.tilesY, grid.tileSize, lights.local.size());
    const GpuLight noLight;
    // Without local lights one default record is uploaded so that the buffer is never empty;
    // lightGridSize.w is then 0, the true count.
    frame.framePointLights.write(
        device, lights.local.empty() ? std::as_bytes(std::span(&noLight, 1)) : recordBytes(lights.local),
        DynamicBuffer::Kind::Structured, sizeof(GpuLight), "FramePointLights");
    frame.frameLightGrid.write(device, recordBytes(grid.data), DynamicBuffer::Kind::Structured, sizeof(std::uint32_t),
                               "FrameLightGrid");

    DrawGatherInputs inputs;
    inputs.scene = &scene;
    inputs.camera = &camera;
    inputs.settings = &settings;
    // Relies on the view-projection that fillCameraConstants stored above.
    inputs.frustum = Frustum::fromViewProjection(constants.viewProjection);
    inputs.keepCulledObjects = result.keepCulledObjects;
    // Incremented before use, so the first frame is number 1 and 0 is never handed out.
    inputs.frame = ++frameCounter_;
    inputs.jobs = &JobSystem::global();
    gatherDraws(inputs, *this, landscape_, draws_, result.stats);
    result.draws = &draws_;

    frame.frameObjects.write(device, recordBytes(draws_.objects), DynamicBuffer::Kind::Structured, sizeof(GpuObject),
                             "FrameObjects");
    frame.frameJoints.write(device, recordBytes(draws_.joints), DynamicBuffer::Kind::Structured, sizeof(glm::mat4),
                            "FrameJoints");
    // With 10 visible draws and the grid shown this gives 2 + 20 + 1 = 23; passes may add their
    // own draws to the count later.
    result.stats.draws = 2 + 2 * static_cast<std::uint32_t>(draws_.visible.size()) + (settings.showGrid ? 1 : 0);
    // Comes after the gathering, since the virtual shadow map works from the gathered shadow
    // casters, and before the upload below, since it may still change the constants.
    features_.setUp(result, camera, settings);

    // A constant changed after this write would not reach the GPU for this frame.
    frame.frameConstants.write(device, std::as_bytes(std::span(&constants, 1)), DynamicBuffer::Kind::Constant,
                               sizeof(FrameConstants), "FrameConstants");
    return result;
}

} // namespace orvane::render
