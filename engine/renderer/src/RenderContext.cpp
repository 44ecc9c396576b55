/*
 * Builds and tears down the GPU objects a renderer works with: the Vulkan instance and device, the
 * rendering layer on top, the bindless table, shaders, layouts, samplers and asset caches. The
 * constructor makes them in order of dependency. Both the destructor and a failed constructor end
 * in release, which therefore copes with members that were never set. Work goes through gpu_, a
 * non-owning pointer to the validation layer when that is enabled and to the Vulkan layer's device
 * otherwise.
 */
#include <orvane/render/RenderContext.h>

#include <algorithm>
#include <cassert>
#include <exception>

#include <orvane/core/Log.h>
#include <orvane/core/Paths.h>
#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/PipelineFactory.h>
#include <orvane/frame/ShaderLibrary.h>
#include <orvane/render/EnvironmentCache.h>
#include <orvane/render/MeshCache.h>
#include <orvane/render/TextureCache.h>
#include <orvane/gpu/Device.h>
#include <orvane/gpu/Validation.h>
#include <orvane/rhi/Device.h>
#include <orvane/rhi/DeviceEnumeration.h>
#include <orvane/rhi/Instance.h>
#include <orvane/rhi/VulkanError.h>

#include "DeviceReport.h"
#include "PipelineCacheFile.h"

namespace orvane::render {
namespace {

// The frame driver's slots, each with its own bindless table in the fallback mode.
constexpr std::uint32_t kFramesInFlight = 2;

// HDR targets are sampled, rendered to and blended into, so the format must offer all three
// features.
constexpr std::uint64_t kHdrFeatures = VK_FORMAT_FEATURE_2_SAMPLED_IMAGE_BIT |
                                       VK_FORMAT_FEATURE_2_COLOR_ATTACHMENT_BIT |
                                       VK_FORMAT_FEATURE_2_COLOR_ATTACHMENT_BLEND_BIT;

void requireHdrTargets(const rhi::Device& device)
{
    if (!device.supportsFormat(VK_FORMAT_R16G16B16A16_SFLOAT, kHdrFeatures, true)) {
        throw rhi::UnsupportedHardwareError("GPU cannot render to/sample R16G16B16A16_SFLOAT");
    }
}

// Both candidates store depth as 32-bit float, which suits the reverse-Z projection that
// Renderer::record sets. The variant without stencil is preferred, and a device with neither is
// rejected.
gpu::Format chooseDepthFormat(const rhi::Device& device)
{
    constexpr std::uint64_t kAttachment = VK_FORMAT_FEATURE_2_DEPTH_STENCIL_ATTACHMENT_BIT;
    if (device.supportsFormat(VK_FORMAT_D32_SFLOAT, kAttachment, true)) {
        return gpu::Format::D32;
    }
    if (device.supportsFormat(VK_FORMAT_D32_SFLOAT_S8_UINT, kAttachment, true)) {
        return gpu::Format::D32S8;
    }
    throw rhi::UnsupportedHardwareError("GPU supports no 32-bit float depth format");
}

// Turns a null handle into an exception, so the constructor's catch block cleans up and no null
// sampler is stored.
gpu::SamplerHandle makeSampler(gpu::IDevice& device, const gpu::SamplerDesc& desc)
{
    gpu::SamplerHandle sampler = device.createSampler(desc);
    if (!sampler) {
        throw rhi::VulkanError("could not create a sampler", VK_ERROR_INITIALIZATION_FAILED);
    }
    return sampler;
}

} // namespace

RenderContext::RenderContext(const RenderContextConfig& config) : creatingThread_(std::this_thread::get_id())
{
    try {
        rhi::InstanceConfig instance;
        instance.validation = config.validation;
        instance.requiredExtensions = config.instanceExtensions;
        instance.offeredExtensions = config.offeredInstanceExtensions;
        instance_ = std::make_unique<rhi::Instance>(instance);
        device_ = std::make_unique<rhi::Device>(*instance_, config.device);
        // The hardware checks come before the rendering layer is created, so an unsuitable GPU is
        // rejected before any work on pipelines or shaders.
        requireHdrTargets(*device_);
        depthFormat_ = chooseDepthFormat(*device_);

        // The rendering layer sets up Vulkan-Hpp's dispatcher for the device itself.
        pipelineCacheFile_ = render::pipelineCacheFile(
            config.cacheDir.empty() ? paths::userCacheDir() : config.cacheDir, device_->caps());
        // The loaded bytes are kept as a member because release compares them with the final cache
        // to decide whether the file needs writing.
        loadedPipelineCache_ = loadPipelineCache(pipelineCacheFile_, device_->caps());
        gpu::DeviceDesc desc;
        desc.device = device_.get();
        desc.messageCallback = &gpu::logMessageCallback();
        desc.pipelineCacheData = loadedPipelineCache_;
        vulkanGpu_ = gpu::createDevice(desc);
        // From here on gpu_ is what the objects below are created with. It must be switched to the
        // validation layer before the first of them, or their calls would bypass the checks.
        gpu_ = vulkanGpu_.get();
        if (config.validation) {
            validation_ = gpu::createValidationLayer(vulkanGpu_.get());
            gpu_ = validation_.get();
        }

        bindless_ = std::make_unique<BindlessTable>(gpu_, kFramesInFlight, config.bindlessFallback);
        shaders_ =
            std::make_unique<ShaderLibrary>(gpu_, config.shaderDir.empty() ? paths::shaderDir() : config.shaderDir);
        frameLayout_ = createFrameLayout(*gpu_);
        // Outside the fallback mode passImageLayout_ stays null, and createPipeline passes it on
        // as null.
        if (bindless_->mode() == rhi::BindlessMode::Fallback) {
            passImageLayout_ = createPassImageLayout(*gpu_);
        }
        uploadList_ = gpu_->createCommandList();

        gpu::SamplerDesc linearClamp;
        linearClamp.debugName = "LinearClamp";
        samplers_[kLinearClampSampler] = makeSampler(*gpu_, linearClamp);

        gpu::SamplerDesc shadowCompare;
        shadowCompare.mipFilter = false;
        // Border addressing makes lookups outside the shadow map compare against the border value
        // rather than against stretched or repeated edge texels.
        shadowCompare.setAllAddressModes(gpu::SamplerAddressMode::Border);
        shadowCompare.reductionType = gpu::SamplerReductionType::Comparison;
        shadowCompare.debugName = "ShadowCompare";
        samplers_[kShadowCompareSampler] = makeSampler(*gpu_, shadowCompare);

        gpu::SamplerDesc material;
        material.setAllAddressModes(gpu::SamplerAddressMode::Wrap);
        // Anisotropy is capped at 8: a device limit of 16 gives 8, a limit of 4 stays 4, and a
        // device without the feature gets 1, which turns it off.
        material.maxAnisotropy = caps().anisotropy ? std::min(caps().maxAnisotropy, 8.0f) : 1.0f;
        material.debugName = "Material";
        samplers_[kMaterialSampler] = makeSampler(*gpu_, material);

        // The frame layout's fourth sampler slot repeats the first.
        samplers_[3] = samplers_[kLinearClampSampler];
        // The second set shares the handles of the first and differs at most in the material slot.
        // When anisotropy is already 1 the two sets are identical and no extra sampler is made.
        untexturedSamplers_ = samplers_;
        if (material.maxAnisotropy > 1.0f) {
            material.maxAnisotropy = 1.0f;
            material.debugName = "MaterialUntextured";
            untexturedSamplers_[kMaterialSampler] = makeSampler(*gpu_, material);
        }

        // The caches receive the context itself, so they are made last, when the table, upload
        // list and samplers they can reach through it exist.
        meshes_ = std::make_unique<MeshCache>(*this);
        textures_ = std::make_unique<TextureCache>(*this);
        environments_ = std::make_unique<EnvironmentCache>(*this);
    } catch (...) {
        // A destructor does not run for an object whose constructor threw. Without this call the
        // members would go in reverse order of declaration, with no wait for the GPU.
        release();
        throw;
    }
}

RenderContext::~RenderContext()
{
    release();
}

// Undoes the constructor, starting from whatever point it reached. Resetting a null pointer does
// nothing, and steps that need the layer are skipped while gpu_ is null. Since the method is
// noexcept, an escaping exception would end the program, so the GPU steps log theirs and carry on.
void RenderContext::release() noexcept
{
    // A lost device still lets everything be released; the layer's own destruction
    // waits again and reports what stays alive.
    const auto onTheGpu = [this](const char* what, auto&& call) {
        if (gpu_ == nullptr) {
            return;
        }
        try {
            call();
        } catch (const std::exception& e) {
            log::error("Renderer", "{} while destroying the render context failed: {}", what, e.what());
        }
    };
    onTheGpu("waiting for the GPU", [this] { gpu_->waitForIdle(); });
    // The GPU caches go first: before the heaps, table and samplers they use.
    environments_.reset();
    textures_.reset();
    meshes_.reset();
    uploadList_.reset();
    heaps_.clear();
    // Collecting after the caches and heap list are dropped lets finished submissions give up the
    // references they still hold.
    onTheGpu("collecting finished submissions", [this] { gpu_->runGarbageCollection(); });
    for (std::array<gpu::SamplerHandle, 4>* list : {&samplers_, &untexturedSamplers_}) {
        for (gpu::SamplerHandle& sampler : *list) {
            sampler.reset();
        }
    }
    passImageLayout_.reset();
    frameLayout_.reset();
    shaders_.reset();
    bindless_.reset();
    // The cache data can only be fetched while the layer's device is alive, hence before the
    // resets below. An empty cache, or one equal to what was loaded, is not written.
    if (vulkanGpu_) {
        try {
            const std::vector<std::byte> pipelines = vulkanGpu_->getPipelineCacheData();
            if (!pipelines.empty() && pipelines != loadedPipelineCache_) {
                savePipelineCache(pipelineCacheFile_, pipelines);
            }
        } catch (const std::exception& e) {
            log::warn("Renderer", "could not save the pipeline cache: {}", e.what());
        }
    }
    // gpu_ points into one of the next two objects, so it is cleared first. Then each layer goes
    // before the one it was built on: validation, rendering layer, device, instance.
    gpu_ = nullptr;
    validation_.reset();
    vulkanGpu_.reset();
    device_.reset();
    instance_.reset();
}

const rhi::GpuCapabilities& RenderContext::caps() const
{
    return device_->caps();
}

// Works from a short-lived instance of its own and creates no logical device. The instance has to
// outlive the enumeration, which uses its handle.
std::string RenderContext::describeDevices(bool requirePresent)
{
    rhi::InstanceConfig config;
    config.applicationName = "Orvane (device query)";
    const rhi::Instance instance(config);
    return deviceReport(instance.loaderVersion(), rhi::enumerateDevices(instance.handle(), requirePresent),
                        paths::userCacheDir());
}

void RenderContext::assertCreatingThread() const
{
    // The check disappears when NDEBUG is defined, so only builds with asserts catch a call from
    // another thread.
    assert(std::this_thread::get_id() == creatingThread_ && "the render context is used by the thread that made it");
}

} // namespace orvane::render
