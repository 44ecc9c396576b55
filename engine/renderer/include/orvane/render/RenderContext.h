#pragma once

// The GPU context of a process: the Vulkan instance and device of the device layer,
// the rendering layer's device on them (behind its checking layer when validation is
// asked for), and what every frame and window shares: the bindless texture table,
// the shader library, the frame binding layout, four samplers, the colour and depth
// formats, the 64 MiB heaps that placed buffers share, one upload command list and
// the GPU caches of meshes, textures and sky environments.
// It creates buffers, textures and pipelines, and reports the machine's GPUs without
// a context (describeDevices). A windowed process shares one context between its
// windows; a headless run makes its own. One context lives at a time: the rendering
// layer's device sets up the process-wide Vulkan-Hpp dispatcher for its own device.
//
// Failures: construction either completes or throws, destroying what it made. The
// device layer's errors pass through unchanged (rhi::UnsupportedHardwareError when
// no GPU fits or the GPU cannot render to and sample RGBA16F or has no 32-bit float
// depth format, rhi::VulkanError, rhi::DeviceLostError); the creating functions
// throw rhi::VulkanError with the texts given below.
//
// Uploads (the data of createBuffer and createTexture) are recorded into the one
// upload list and submitted at once, never waited for: the queue orders them before
// every later submission, and the rendering layer keeps what they wrote alive until
// they have completed, so callers may drop a new buffer or texture at once.
//
// Pipelines are made through one driver pipeline cache that outlives the process: it
// starts from "pipelines/<vendor>-<device>.bin" in the cache folder (a file that is
// short, damaged or written for another GPU or driver gives one warning and is
// ignored) and is saved there atomically when the context is destroyed, so a later
// run makes its pipelines without compiling their shaders again where the driver
// keeps compiled code.
//
// Lifetime: everything made through the context (frame drivers, windows' targets,
// buffers, textures, pipelines) is released before it; destruction waits for the GPU.
//
// Threads: the context takes no lock. createBuffer and createTexture share the
// upload list and placed buffers change the heap list, so they belong to the
// context's own thread (the thread that records frames), which assertions check: the
// thread that created it, or the one it was handed to (adoptCallingThread). A
// context, and a renderer on it, may be made on a worker and handed over once.
// The accessors may be called from any thread; what they return keeps its own rules.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <orvane/frame/BindlessTable.h>
#include <orvane/gpu/Buffer.h>
#include <orvane/gpu/Format.h>
#include <orvane/gpu/Heap.h>
#include <orvane/gpu/Pipeline.h>
#include <orvane/gpu/Sampler.h>
#include <orvane/gpu/Texture.h>
#include <orvane/render/Fwd.h>
#include <orvane/renderer/Export.h>
#include <orvane/rhi/DeviceSelection.h>

namespace orvane::render {

class HeapRanges;

struct RenderContextConfig {
    // The Khronos validation layer on the instance and the rendering layer's checking
    // layer on the device.
    bool validation = false;
    // Extra instance extensions: the window system's surface extensions.
    std::vector<std::string> instanceExtensions;
    // The instance extensions the loader offers, when the caller has listed them
    // already (rhi::Instance::availableExtensions): not asked for again.
    std::optional<std::vector<std::string>> offeredInstanceExtensions;
    rhi::DeviceSelection device;
    // Folder of the compiled shaders; empty means paths::shaderDir().
    std::filesystem::path shaderDir;
    // The bindless table's class arrays on GPUs without descriptor indexing.
    BindlessFallbackOptions bindlessFallback;
    // Folder of the pipeline cache file kept between runs; empty means paths::userCacheDir().
    std::filesystem::path cacheDir;
};

class ORVANE_RENDERER_API RenderContext {
public:
    // One block of device memory that placed buffers share: each goes in the lowest
    // free range that holds it, and a destroyed buffer's range is free again.
    struct ORVANE_RENDERER_API BufferHeap {
        gpu::HeapHandle heap;
        std::shared_ptr<HeapRanges> ranges;

        // Bytes held by placed buffers that still exist.
        std::uint64_t used() const;
    };
    static constexpr std::uint64_t kBufferHeapBytes = 64ull << 20;

    static constexpr std::uint32_t kLinearClampSampler = 0;
    static constexpr std::uint32_t kShadowCompareSampler = 1;
    static constexpr std::uint32_t kMaterialSampler = 2;

    explicit RenderContext(const RenderContextConfig& config);
    ~RenderContext();

    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    rhi::Device& device() const { return *device_; }
    const rhi::GpuCapabilities& caps() const;
    // The device everything is made with: the checking layer when validation is on,
    // otherwise vulkanGpu().
    gpu::IDevice* gpu() const { return gpu_; }
    gpu::IDevice* vulkanGpu() const { return vulkanGpu_.get(); }
    BindlessTable& bindless() const { return *bindless_; }
    ShaderLibrary& shaders() const { return *shaders_; }
    // Descriptor set 0 of every pipeline (see PipelineFactory.h).
    gpu::IBindingLayout* frameLayout() const { return frameLayout_.get(); }
    // Descriptor set 2, the images a pass binds itself: in the fallback bindless mode
    // only, null otherwise.
    gpu::IBindingLayout* passImageLayout() const { return passImageLayout_.get(); }
    // Linear clamp, shadow compare, material (repeat, anisotropic where the GPU
    // allows, up to 8), and linear clamp again, as the frame layout's slot 5 takes them.
    const std::array<gpu::SamplerHandle, 4>& samplers() const { return samplers_; }
    // samplers() with a plain material sampler (repeat, not anisotropic), for draws
    // that read no material texture: a software rasteriser runs every texture read
    // of a shader, also those its pixels branch around, and anisotropic reads cost it
    // a third of the surface shader's time. The same handles as samplers() where the
    // material sampler is plain already.
    const std::array<gpu::SamplerHandle, 4>& untexturedSamplers() const { return untexturedSamplers_; }
    gpu::ISampler* linearClampSampler() const { return samplers_[kLinearClampSampler].get(); }
    gpu::ISampler* shadowCompareSampler() const { return samplers_[kShadowCompareSampler].get(); }
    gpu::ISampler* materialSampler() const { return samplers_[kMaterialSampler].get(); }
    // The scene's colour format: always RGBA16_FLOAT.
    gpu::Format hdrFormat() const { return gpu::Format::RGBA16_FLOAT; }
    // D32 where the GPU can attach it, otherwise D32S8.
    gpu::Format depthFormat() const { return depthFormat_; }
    // The heaps placed buffers live in, in the order they were opened.
    const std::vector<BufferHeap>& heaps() const { return heaps_; }
    // The GPU copies of primitive, model and procedural meshes.
    MeshCache& meshes() const { return *meshes_; }
    // The GPU copies of material textures, with their bindless indices.
    TextureCache& textures() const { return *textures_; }
    // The sky textures with their prefiltered lighting.
    EnvironmentCache& environments() const { return *environments_; }

    // A buffer of max(data size, 4) bytes named `name`, kept in its initial state:
    // the vertex-buffer state with `vertex`, else the index-buffer state with
    // `index`, else shader resource with raw views. With `placed` it is put in a
    // shared heap ("MeshHeap", opened as needed) and gets its own memory when it
    // fits none. `data`, when not empty, is uploaded at offset 0. Throws
    // rhi::VulkanError "could not create buffer " + name (VK_ERROR_OUT_OF_DEVICE_MEMORY).
    gpu::BufferHandle createBuffer(std::span<const std::byte> data, bool vertex, bool index, const char* name,
                                   bool placed);

    // A sampled two-dimensional texture with one mip level per entry of `mips`, each
    // level tightly packed (rows of max(width >> i, 1) texels) in an uncompressed
    // format, kept in the shader-resource state. Throws std::invalid_argument when
    // there is no level or a level holds fewer bytes than its size needs, and
    // rhi::VulkanError "could not create texture " + name
    // (VK_ERROR_OUT_OF_DEVICE_MEMORY) when the device refuses it.
    gpu::TextureHandle createTexture(std::span<const std::span<const std::byte>> mips, std::uint32_t width,
                                     std::uint32_t height, gpu::Format format, const char* name);

    // The pipeline of a description, with the frame layout, the bindless table's
    // layout and (fallback mode) the pass image layout as its descriptor sets. Throws
    // the shader library's errors and rhi::VulkanError "could not create pipeline " +
    // the description's name (VK_ERROR_INITIALIZATION_FAILED).
    gpu::GraphicsPipelineHandle createPipeline(const PipelineDesc& desc);

    // A report of every GPU the Vulkan loader lists (requirePresent: judged as able to
    // present to windows), from a temporary instance of its own: the loader version,
    // then per GPU its name, type, driver, Vulkan version, memory, optional features
    // and "status: SUITABLE" or "unsuitable - " and the reason. Needs no context;
    // errors of instance creation pass through.
    static std::string describeDevices(bool requirePresent);

    // Where this device's pipeline cache is kept between runs.
    const std::filesystem::path& pipelineCacheFile() const { return pipelineCacheFile_; }

    // Makes the calling thread the context's own: for a context made on a worker and
    // handed over once that worker is done with it, through something that orders the
    // two threads (a joined thread, a future's result).
    void adoptCallingThread() { creatingThread_ = std::this_thread::get_id(); }

private:
    // Places a virtual buffer in the first heap it fits, opening a new heap when it
    // fits none; false leaves the buffer without memory.
    bool placeInHeap(gpu::IBuffer* buffer);
    // Releases what the context made, in dependency order; also unwinds a
    // constructor that threw.
    void release() noexcept;
    void assertCreatingThread() const;

    std::unique_ptr<rhi::Instance> instance_;
    std::unique_ptr<rhi::Device> device_;
    gpu::DeviceRef vulkanGpu_;
    gpu::DeviceRef validation_; // null without validation
    gpu::IDevice* gpu_ = nullptr;
    std::unique_ptr<BindlessTable> bindless_;
    std::unique_ptr<ShaderLibrary> shaders_;
    gpu::BindingLayoutHandle frameLayout_;
    gpu::BindingLayoutHandle passImageLayout_;
    gpu::CommandListHandle uploadList_;
    std::array<gpu::SamplerHandle, 4> samplers_;
    std::array<gpu::SamplerHandle, 4> untexturedSamplers_;
    gpu::Format depthFormat_ = gpu::Format::D32;
    std::vector<BufferHeap> heaps_;
    // The GPU caches, made last in this order and released first in the reverse one.
    std::unique_ptr<MeshCache> meshes_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<EnvironmentCache> environments_;
    std::filesystem::path pipelineCacheFile_;
    std::vector<std::byte> loadedPipelineCache_; // saved again only when the driver's data changed
    std::thread::id creatingThread_;
};

} // namespace orvane::render
