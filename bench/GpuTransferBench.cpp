// Upload and readback throughput through the rendering layer against raw Vulkan
// doing the same copies on the same device. Both sides stage through host-visible
// memory the way a competent Vulkan program does: the raw peer keeps one persistent
// mapped staging buffer and one readback buffer per size, a reused command buffer and
// a timeline semaphore to wait on (the layer's own way of waiting); the layer stages through its command list's upload
// chunks and its readback buffer or staging texture. Every iteration copies the data in from (or out to) ordinary
// memory, records, submits and waits. Textures are moved into and back out of the shader-resource state on both sides,
// as the renderer keeps them. One untimed round first touches every page on both sides. Prints the layer's time over
// the raw time per case (above 1: the layer is slower).

#include <orvane/gpu/Device.h>
#include <orvane/rhi/Device.h>
#include <orvane/rhi/Instance.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <vulkan/vulkan.hpp>

#include "BenchmarkTimes.h"

namespace orvane::bench {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

struct Gpu {
    Gpu()
    {
        rhi::InstanceConfig config;
        config.applicationName = "GpuTransferBench";
        instance = std::make_unique<rhi::Instance>(config);
        device = std::make_unique<rhi::Device>(*instance, rhi::DeviceSelection{});
        layer = gpu::createDevice({device.get()});
    }
    ~Gpu()
    {
        layer->waitForIdle();
        layer->runGarbageCollection();
    }
    std::unique_ptr<rhi::Instance> instance;
    std::unique_ptr<rhi::Device> device;
    gpu::DeviceHandle layer;
};

Gpu& theGpu()
{
    static Gpu gpu;
    return gpu;
}

std::uint32_t memoryType(vk::PhysicalDevice physical, std::uint32_t bits, vk::MemoryPropertyFlags required,
    vk::MemoryPropertyFlags preferred)
{
    const vk::PhysicalDeviceMemoryProperties memory = physical.getMemoryProperties();
    std::uint32_t fallback = std::numeric_limits<std::uint32_t>::max();
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        const vk::MemoryPropertyFlags flags = memory.memoryTypes[i].propertyFlags;
        if ((bits & (1u << i)) == 0 || (flags & required) != required) {
            continue;
        }
        if ((flags & preferred) == preferred) {
            return i;
        }
        fallback = std::min(fallback, i);
    }
    if (fallback == std::numeric_limits<std::uint32_t>::max()) {
        throw std::runtime_error("no suitable memory type");
    }
    return fallback;
}

// The raw peer: a buffer or image with its own memory, as a plain Vulkan program
// would make them once and reuse.
struct RawBuffer {
    RawBuffer(vk::Device device, vk::PhysicalDevice physical, vk::DeviceSize size, vk::BufferUsageFlags usage,
        vk::MemoryPropertyFlags required, vk::MemoryPropertyFlags preferred)
        : device(device)
    {
        buffer = device.createBuffer({{}, size, usage});
        const vk::MemoryRequirements needs = device.getBufferMemoryRequirements(buffer);
        memory = device.allocateMemory({needs.size, memoryType(physical, needs.memoryTypeBits, required, preferred)});
        device.bindBufferMemory(buffer, memory, 0);
        if (required & vk::MemoryPropertyFlagBits::eHostVisible) {
            mapped = static_cast<std::byte*>(device.mapMemory(memory, 0, VK_WHOLE_SIZE));
        }
    }
    ~RawBuffer()
    {
        device.destroyBuffer(buffer);
        device.freeMemory(memory);
    }
    vk::Device device;
    vk::Buffer buffer;
    vk::DeviceMemory memory;
    std::byte* mapped = nullptr;
};

struct RawImage {
    RawImage(vk::Device device, vk::PhysicalDevice physical, std::uint32_t side)
        : device(device)
    {
        using U = vk::ImageUsageFlagBits;
        image = device.createImage({{}, vk::ImageType::e2D, vk::Format::eR8G8B8A8Unorm, {side, side, 1}, 1, 1,
            vk::SampleCountFlagBits::e1, vk::ImageTiling::eOptimal, U::eSampled | U::eTransferSrc | U::eTransferDst});
        const vk::MemoryRequirements needs = device.getImageMemoryRequirements(image);
        memory = device.allocateMemory(
            {needs.size, memoryType(physical, needs.memoryTypeBits, {}, vk::MemoryPropertyFlagBits::eDeviceLocal)});
        device.bindImageMemory(image, memory, 0);
    }
    ~RawImage()
    {
        device.destroyImage(image);
        device.freeMemory(memory);
    }
    vk::Device device;
    vk::Image image;
    vk::DeviceMemory memory;
};

class RawQueue {
public:
    explicit RawQueue(rhi::Device& device)
        : device_(device)
        , vkDevice_(device.handle())
    {
        pool_ = vkDevice_.createCommandPool({{}, device.graphicsFamily()});
        commandBuffer_ = vkDevice_.allocateCommandBuffers({pool_, vk::CommandBufferLevel::ePrimary, 1}).front();
        const vk::SemaphoreTypeCreateInfo timeline(vk::SemaphoreType::eTimeline, 0);
        timeline_ = vkDevice_.createSemaphore(vk::SemaphoreCreateInfo({}, &timeline));
    }
    ~RawQueue()
    {
        vkDevice_.destroySemaphore(timeline_);
        vkDevice_.destroyCommandPool(pool_);
    }

    template <typename Record> void run(Record&& record)
    {
        vkDevice_.resetCommandPool(pool_);
        commandBuffer_.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
        record(commandBuffer_);
        commandBuffer_.end();
        const vk::CommandBufferSubmitInfo buffer(commandBuffer_);
        ++submitted_;
        const vk::SemaphoreSubmitInfo signal(timeline_, submitted_, vk::PipelineStageFlagBits2::eAllCommands);
        const vk::SubmitInfo2 submit({}, {}, buffer, signal);
        device_.submit(static_cast<const VkSubmitInfo2&>(submit), VK_NULL_HANDLE);
        (void)vkDevice_.waitSemaphores(
            vk::SemaphoreWaitInfo({}, timeline_, submitted_), std::numeric_limits<std::uint64_t>::max());
    }

private:
    rhi::Device& device_;
    vk::Device vkDevice_;
    vk::CommandPool pool_;
    vk::CommandBuffer commandBuffer_;
    vk::Semaphore timeline_;
    std::uint64_t submitted_ = 0;
};

void barrier(vk::CommandBuffer cmd, vk::PipelineStageFlags2 srcStage, vk::AccessFlags2 srcAccess,
    vk::PipelineStageFlags2 dstStage, vk::AccessFlags2 dstAccess)
{
    const vk::MemoryBarrier2 memory(srcStage, srcAccess, dstStage, dstAccess);
    cmd.pipelineBarrier2(vk::DependencyInfo({}, memory, {}, {}));
}

void imageBarrier(vk::CommandBuffer cmd, vk::Image image, vk::ImageLayout from, vk::ImageLayout to,
    vk::PipelineStageFlags2 srcStage, vk::AccessFlags2 srcAccess, vk::PipelineStageFlags2 dstStage,
    vk::AccessFlags2 dstAccess)
{
    const vk::ImageMemoryBarrier2 transition(srcStage, srcAccess, dstStage, dstAccess, from, to,
        VK_QUEUE_FAMILY_IGNORED, VK_QUEUE_FAMILY_IGNORED, image, {vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1});
    cmd.pipelineBarrier2(vk::DependencyInfo({}, {}, {}, transition));
}

using Stage = vk::PipelineStageFlagBits2;
using Access = vk::AccessFlagBits2;
using Memory = vk::MemoryPropertyFlagBits;
const vk::PipelineStageFlags2 kShaders = Stage::eVertexShader | Stage::eFragmentShader | Stage::eComputeShader;

// One untimed warm-up round, then the timed ones.
template <typename Round> void measure(benchmark::State& state, std::uint64_t bytes, Round&& round)
{
    round();
    for (auto _ : state) {
        round();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// ---- buffers ----

void rawBufferUpload(benchmark::State& state)
{
    Gpu& gpu = theGpu();
    const auto size = static_cast<std::uint64_t>(state.range(0)) * kMiB;
    const vk::Device device(gpu.device->handle());
    const vk::PhysicalDevice physical(gpu.device->physical());
    using U = vk::BufferUsageFlagBits;
    RawBuffer staging(device, physical, size, U::eTransferSrc, Memory::eHostVisible | Memory::eHostCoherent, {});
    RawBuffer target(device, physical, size, U::eTransferDst | U::eTransferSrc, {}, Memory::eDeviceLocal);
    RawQueue queue(*gpu.device);
    const std::vector<std::byte> data(size, std::byte{7});
    measure(state, size, [&] {
        std::memcpy(staging.mapped, data.data(), size);
        queue.run([&](vk::CommandBuffer cmd) {
            barrier(cmd, Stage::eAllCommands, Access::eMemoryRead, Stage::eAllTransfer, Access::eTransferWrite);
            cmd.copyBuffer(staging.buffer, target.buffer, vk::BufferCopy(0, 0, size));
            barrier(cmd, Stage::eAllTransfer, Access::eTransferWrite, Stage::eAllCommands, Access::eMemoryRead);
        });
    });
}

void layerBufferUpload(benchmark::State& state)
{
    gpu::IDevice& layer = *theGpu().layer;
    const auto size = static_cast<std::uint64_t>(state.range(0)) * kMiB;
    gpu::BufferDesc desc;
    desc.byteSize = size;
    desc.debugName = "Target";
    desc.keepInitialState = true;
    gpu::BufferHandle target = layer.createBuffer(desc);
    gpu::CommandListHandle list = layer.createCommandList();
    gpu::EventQueryHandle done = layer.createEventQuery();
    const std::vector<std::byte> data(size, std::byte{7});
    measure(state, size, [&] {
        list->open();
        list->writeBuffer(target, data.data(), size);
        list->close();
        layer.executeCommandList(list);
        layer.setEventQuery(done, gpu::CommandQueue::Graphics);
        layer.waitEventQuery(done);
        layer.runGarbageCollection();
    });
}

void rawBufferReadback(benchmark::State& state)
{
    Gpu& gpu = theGpu();
    const auto size = static_cast<std::uint64_t>(state.range(0)) * kMiB;
    const vk::Device device(gpu.device->handle());
    const vk::PhysicalDevice physical(gpu.device->physical());
    using U = vk::BufferUsageFlagBits;
    RawBuffer source(device, physical, size, U::eTransferDst | U::eTransferSrc, {}, Memory::eDeviceLocal);
    RawBuffer readback(
        device, physical, size, U::eTransferDst, Memory::eHostVisible | Memory::eHostCoherent, Memory::eHostCached);
    RawQueue queue(*gpu.device);
    std::vector<std::byte> out(size);
    measure(state, size, [&] {
        queue.run([&](vk::CommandBuffer cmd) {
            barrier(cmd, Stage::eAllCommands, Access::eMemoryWrite, Stage::eAllTransfer, Access::eTransferRead);
            cmd.copyBuffer(source.buffer, readback.buffer, vk::BufferCopy(0, 0, size));
            barrier(cmd, Stage::eAllTransfer, Access::eTransferWrite, Stage::eHost, Access::eHostRead);
        });
        std::memcpy(out.data(), readback.mapped, size);
        benchmark::DoNotOptimize(out.data());
    });
}

void layerBufferReadback(benchmark::State& state)
{
    gpu::IDevice& layer = *theGpu().layer;
    const auto size = static_cast<std::uint64_t>(state.range(0)) * kMiB;
    gpu::BufferDesc desc;
    desc.byteSize = size;
    desc.debugName = "Source";
    desc.keepInitialState = true;
    gpu::BufferHandle source = layer.createBuffer(desc);
    desc.debugName = "Readback";
    desc.cpuAccess = gpu::CpuAccessMode::Read;
    desc.initialState = gpu::ResourceStates::CopyDest;
    gpu::BufferHandle readback = layer.createBuffer(desc);
    gpu::CommandListHandle list = layer.createCommandList();
    std::vector<std::byte> out(size);
    measure(state, size, [&] {
        list->open();
        list->copyBuffer(readback, 0, source, 0, size);
        list->close();
        layer.executeCommandList(list);
        // Mapping waits for the copy.
        std::memcpy(out.data(), layer.mapBuffer(readback, gpu::CpuAccessMode::Read), size);
        layer.unmapBuffer(readback);
        layer.runGarbageCollection();
        benchmark::DoNotOptimize(out.data());
    });
}

// ---- textures (square RGBA8; rows of 4 * side bytes, already 256-byte aligned) ----

gpu::TextureDesc layerTexture(std::uint32_t side)
{
    gpu::TextureDesc desc;
    desc.width = desc.height = side;
    desc.format = gpu::Format::RGBA8_UNORM;
    desc.debugName = "Texture";
    desc.initialState = gpu::ResourceStates::ShaderResource;
    desc.keepInitialState = true;
    return desc;
}

void rawTextureUpload(benchmark::State& state)
{
    Gpu& gpu = theGpu();
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const std::uint64_t size = std::uint64_t(side) * side * 4;
    const vk::Device device(gpu.device->handle());
    const vk::PhysicalDevice physical(gpu.device->physical());
    RawBuffer staging(device, physical, size, vk::BufferUsageFlagBits::eTransferSrc,
        Memory::eHostVisible | Memory::eHostCoherent, {});
    RawImage image(device, physical, side);
    RawQueue queue(*gpu.device);
    queue.run([&](vk::CommandBuffer cmd) {
        imageBarrier(cmd, image.image, vk::ImageLayout::eUndefined, vk::ImageLayout::eShaderReadOnlyOptimal,
            Stage::eNone, Access::eNone, kShaders, Access::eShaderRead);
    });
    const std::vector<std::byte> data(size, std::byte{7});
    const vk::BufferImageCopy region(0, 0, 0, {vk::ImageAspectFlagBits::eColor, 0, 0, 1}, {0, 0, 0}, {side, side, 1});
    measure(state, size, [&] {
        std::memcpy(staging.mapped, data.data(), size);
        queue.run([&](vk::CommandBuffer cmd) {
            imageBarrier(cmd, image.image, vk::ImageLayout::eShaderReadOnlyOptimal,
                vk::ImageLayout::eTransferDstOptimal, kShaders, Access::eShaderRead, Stage::eAllTransfer,
                Access::eTransferWrite);
            cmd.copyBufferToImage(staging.buffer, image.image, vk::ImageLayout::eTransferDstOptimal, region);
            imageBarrier(cmd, image.image, vk::ImageLayout::eTransferDstOptimal,
                vk::ImageLayout::eShaderReadOnlyOptimal, Stage::eAllTransfer, Access::eTransferWrite, kShaders,
                Access::eShaderRead);
        });
    });
}

void layerTextureUpload(benchmark::State& state)
{
    gpu::IDevice& layer = *theGpu().layer;
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const std::uint64_t size = std::uint64_t(side) * side * 4;
    gpu::TextureHandle texture = layer.createTexture(layerTexture(side));
    gpu::CommandListHandle list = layer.createCommandList();
    gpu::EventQueryHandle done = layer.createEventQuery();
    const std::vector<std::byte> data(size, std::byte{7});
    measure(state, size, [&] {
        list->open();
        list->writeTexture(texture, 0, 0, data.data(), side * 4);
        list->close();
        layer.executeCommandList(list);
        layer.setEventQuery(done, gpu::CommandQueue::Graphics);
        layer.waitEventQuery(done);
        layer.runGarbageCollection();
    });
}

void rawTextureReadback(benchmark::State& state)
{
    Gpu& gpu = theGpu();
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const std::uint64_t size = std::uint64_t(side) * side * 4;
    const vk::Device device(gpu.device->handle());
    const vk::PhysicalDevice physical(gpu.device->physical());
    RawBuffer readback(device, physical, size, vk::BufferUsageFlagBits::eTransferDst,
        Memory::eHostVisible | Memory::eHostCoherent, Memory::eHostCached);
    RawImage image(device, physical, side);
    RawQueue queue(*gpu.device);
    queue.run([&](vk::CommandBuffer cmd) {
        imageBarrier(cmd, image.image, vk::ImageLayout::eUndefined, vk::ImageLayout::eShaderReadOnlyOptimal,
            Stage::eNone, Access::eNone, kShaders, Access::eShaderRead);
    });
    std::vector<std::byte> out(size);
    const vk::BufferImageCopy region(0, 0, 0, {vk::ImageAspectFlagBits::eColor, 0, 0, 1}, {0, 0, 0}, {side, side, 1});
    measure(state, size, [&] {
        queue.run([&](vk::CommandBuffer cmd) {
            imageBarrier(cmd, image.image, vk::ImageLayout::eShaderReadOnlyOptimal,
                vk::ImageLayout::eTransferSrcOptimal, kShaders, Access::eShaderRead, Stage::eAllTransfer,
                Access::eTransferRead);
            cmd.copyImageToBuffer(image.image, vk::ImageLayout::eTransferSrcOptimal, readback.buffer, region);
            imageBarrier(cmd, image.image, vk::ImageLayout::eTransferSrcOptimal,
                vk::ImageLayout::eShaderReadOnlyOptimal, Stage::eAllTransfer, Access::eTransferRead, kShaders,
                Access::eShaderRead);
            barrier(cmd, Stage::eAllTransfer, Access::eTransferWrite, Stage::eHost, Access::eHostRead);
        });
        std::memcpy(out.data(), readback.mapped, size);
        benchmark::DoNotOptimize(out.data());
    });
}

void layerTextureReadback(benchmark::State& state)
{
    gpu::IDevice& layer = *theGpu().layer;
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const std::uint64_t size = std::uint64_t(side) * side * 4;
    gpu::TextureHandle texture = layer.createTexture(layerTexture(side));
    gpu::StagingTextureHandle staging = layer.createStagingTexture(layerTexture(side), gpu::CpuAccessMode::Read);
    gpu::CommandListHandle list = layer.createCommandList();
    std::vector<std::byte> out(size);
    measure(state, size, [&] {
        list->open();
        list->copyTexture(staging, gpu::TextureSlice(), texture, gpu::TextureSlice());
        list->close();
        layer.executeCommandList(list);
        std::size_t rowPitch = 0;
        // Mapping waits for the copy; rows are 4 * side bytes apart here, as in the raw peer.
        const void* mapped = layer.mapStagingTexture(staging, gpu::TextureSlice(), gpu::CpuAccessMode::Read, &rowPitch);
        std::memcpy(out.data(), mapped, size);
        layer.unmapStagingTexture(staging);
        layer.runGarbageCollection();
        benchmark::DoNotOptimize(out.data());
    });
}

// Raw first, then the layer, per case; sizes in MiB for buffers and sides for textures.
#define ORVANE_TRANSFER_PAIR(raw, layer, label, ...)                                                                   \
    BENCHMARK(raw)->Name("raw/" label)->__VA_ARGS__->UseRealTime()->Unit(benchmark::kMillisecond);                     \
    BENCHMARK(layer)->Name("layer/" label)->__VA_ARGS__->UseRealTime()->Unit(benchmark::kMillisecond);

ORVANE_TRANSFER_PAIR(rawBufferUpload, layerBufferUpload, "buffer_upload_MiB", Arg(1)->Arg(16)->Arg(64))
ORVANE_TRANSFER_PAIR(rawBufferReadback, layerBufferReadback, "buffer_readback_MiB", Arg(1)->Arg(16)->Arg(64))
ORVANE_TRANSFER_PAIR(rawTextureUpload, layerTextureUpload, "texture_upload_side", Arg(1024)->Arg(4096))
ORVANE_TRANSFER_PAIR(rawTextureReadback, layerTextureReadback, "texture_readback_side", Arg(1024)->Arg(4096))

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    const auto times = orvane::bench::runBenchmarks(argc, argv);
    if (!times) {
        return 1;
    }
    std::printf("\nlayer time / raw Vulkan time (1.00 = as fast; above 1 = slower):\n");
    for (const auto& [name, layer] : *times) {
        if (name.rfind("layer/", 0) != 0) {
            continue;
        }
        const std::string rest = name.substr(6);
        const auto raw = times->find("raw/" + rest);
        if (raw != times->end() && raw->second.realSeconds > 0.0) {
            std::printf("  %-40s %.2f\n", rest.c_str(), layer.realSeconds / raw->second.realSeconds);
        }
    }
    return 0;
}
