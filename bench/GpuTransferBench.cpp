// Upload and readback throughput through the rendering layer against raw Vulkan
// doing the same copies on the same device. Both sides stage through host-visible
// memory the way a competent Vulkan program does: the raw peer keeps one persistent
// mapped staging buffer (or readback buffer) per case, reuses one command buffer and
// waits on a timeline semaphore, as the layer does; the layer stages through its
// command list's upload chunks and its readback buffer or staging texture. Every
// round copies the data in from (or out to) ordinary memory, records, submits and
// waits. Textures are moved into and back out of the shader-resource state on both
// sides, as the renderer keeps them.
//
// Per case both sides first run one untimed round (first touch of every page), then
// take turns for several runs of about 50 ms each, the order swapped every run so
// neither gains from the machine's drift. Prints min and median milliseconds per round
// of both and of the ratio layer / raw (above 1: the layer is slower). Argument: the
// number of runs (default 9).

#include <orvane/core/Logger.h>
#include <orvane/gpu/Device.h>
#include <orvane/rhi/Device.h>
#include <orvane/rhi/Instance.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <vulkan/vulkan.hpp>

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMiB = 1024 * 1024;

// Members are destroyed in reverse order of declaration: the layer goes first, then the device it
// was built on, then the instance. Keep that order when adding fields.
struct Gpu {
    Gpu()
    {
        rhi::InstanceConfig config;
        config.applicationName = "GpuTransferBench";
        instance = std::make_unique<rhi::Instance>(config);
        device = std::make_unique<rhi::Device>(*instance, rhi::DeviceSelection{});
        // The layer gets only a plain pointer here; the unique_ptr keeps ownership, so the device
        // has to stay alive for as long as the layer does.
        layer = gpu::createDevice({device.get()});
    }
    ~Gpu()
    {
        // Waiting comes before the collection so that no submitted work is still running when the
        // layer is asked to release what it holds.
        layer->waitForIdle();
        layer->runGarbageCollection();
    }
    vk::Device vkDevice() const { return vk::Device(device->handle()); }
    vk::PhysicalDevice vkPhysical() const { return vk::PhysicalDevice(device->physical()); }

    std::unique_ptr<rhi::Instance> instance;
    std::unique_ptr<rhi::Device> device;
    gpu::DeviceRef layer;
};

// Picks a memory type index in one pass. A type must be allowed by the bit mask and have every
// required flag; the first one that also has all preferred flags wins at once, otherwise the
// lowest acceptable index is used. With bits 0b1010, types 1 and 3 are candidates: if both meet
// the requirements but only 3 has the preferred flags, 1 is noted as the fallback and 3 is
// returned. If nothing qualifies it throws.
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
        // An empty preferred mask passes this test for any type, so callers that pass {} get the
        // first type that meets the requirements.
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
    // Creates the buffer, allocates memory for it alone and binds the two. The object owns both
    // handles and an implicit copy would share them, so build it in place as a member and don't
    // copy it.
    RawBuffer(vk::Device device, vk::PhysicalDevice physical, vk::DeviceSize size, vk::BufferUsageFlags usage,
              vk::MemoryPropertyFlags required, vk::MemoryPropertyFlags preferred)
        : device(device)
    {
        buffer = device.createBuffer({{}, size, usage});
        const vk::MemoryRequirements needs = device.getBufferMemoryRequirements(buffer);
        // The allocation uses the size Vulkan reports, which can exceed the requested one because
        // of alignment.
        memory = device.allocateMemory({needs.size, memoryType(physical, needs.memoryTypeBits, required, preferred)});
        device.bindBufferMemory(buffer, memory, 0);
        // Only buffers that require host-visible memory are mapped. For the device-local ones the
        // pointer stays null, even if their memory type happens to be host-visible.
        if (required & vk::MemoryPropertyFlagBits::eHostVisible) {
            mapped = static_cast<std::byte*>(device.mapMemory(memory, 0, VK_WHOLE_SIZE));
        }
    }
    ~RawBuffer()
    {
        // No unmap call is needed, because freeing the memory ends the mapping. The GPU must be
        // done with the buffer by now, which holds because RawQueue::run returns only after its
        // work has finished.
        device.destroyBuffer(buffer);
        device.freeMemory(memory);
    }
    vk::Device device;
    vk::Buffer buffer;
    vk::DeviceMemory memory;
    std::byte* mapped = nullptr;
};

struct RawImage {
    RawImage(vk::Device device, vk::PhysicalDevice physical, std::uint32_t side) : device(device)
    {
        using U = vk::ImageUsageFlagBits;
        // One mip level and one layer with optimal tiling, so texels can't be written through a
        // mapped pointer and have to pass through a buffer copy. The image starts in the undefined
        // layout; RawTexture's constructor moves it out of that.
        image = device.createImage({{},
                                    vk::ImageType::e2D,
                                    vk::Format::eR8G8B8A8Unorm,
                                    {side, side, 1},
                                    1,
                                    1,
                                    vk::SampleCountFlagBits::e1,
                                    vk::ImageTiling::eOptimal,
                                    U::eSampled | U::eTransferSrc | U::eTransferDst});
        const vk::MemoryRequirements needs = device.getImageMemoryRequirements(image);
        // Nothing is required here, device-local memory is only preferred, so any type the image
        // allows will do as a fallback.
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

// Runs one submission at a time on a single command buffer. The timeline semaphore's value and
// submitted_ both start at 0 and rise together, so waiting for submitted_ means waiting for the
// latest submission.
class RawQueue {
public:
    explicit RawQueue(rhi::Device& device) : device_(device), vkDevice_(device.handle())
    {
        // The pool is created without the flag that lets single command buffers be reset, which is
        // why run() resets the whole pool instead.
        pool_ = vkDevice_.createCommandPool({{}, device.graphicsFamily()});
        commandBuffer_ = vkDevice_.allocateCommandBuffers({pool_, vk::CommandBufferLevel::ePrimary, 1}).front();
        const vk::SemaphoreTypeCreateInfo timeline(vk::SemaphoreType::eTimeline, 0);
        timeline_ = vkDevice_.createSemaphore(vk::SemaphoreCreateInfo({}, &timeline));
    }
    ~RawQueue()
    {
        // Nothing is pending at this point, since run() has waited for each submission. Destroying
        // the pool also frees its command buffer.
        vkDevice_.destroySemaphore(timeline_);
        vkDevice_.destroyCommandPool(pool_);
    }

    template <typename Record>
    void run(Record&& record)
    {
        // Resetting is allowed only when the command buffer is no longer executing; the wait at
        // the end of the previous call ensures that.
        vkDevice_.resetCommandPool(pool_);
        commandBuffer_.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
        record(commandBuffer_);
        commandBuffer_.end();
        const vk::CommandBufferSubmitInfo buffer(commandBuffer_);
        // Each signal on a timeline semaphore must exceed its current value, so the counter goes
        // up before it is used: the first call signals and waits for 1, the second for 2.
        ++submitted_;
        const vk::SemaphoreSubmitInfo signal(timeline_, submitted_, vk::PipelineStageFlagBits2::eAllCommands);
        const vk::SubmitInfo2 submit({}, {}, buffer, signal);
        // No fence is passed, because the timeline signal above is what the wait below watches.
        device_.submit(static_cast<const VkSubmitInfo2&>(submit), VK_NULL_HANDLE);
        (void)vkDevice_.waitSemaphores(vk::SemaphoreWaitInfo({}, timeline_, submitted_),
                                       std::numeric_limits<std::uint64_t>::max());
    }

private:
    rhi::Device& device_;
    vk::Device vkDevice_;
    vk::CommandPool pool_;
    vk::CommandBuffer commandBuffer_;
    vk::Semaphore timeline_;
    std::uint64_t submitted_ = 0;
};

// Records a global memory barrier: it names no buffer and so covers every access of the given
// kinds. That is enough for buffers, which have no layout to change.
void barrier(vk::CommandBuffer cmd, vk::PipelineStageFlags2 srcStage, vk::AccessFlags2 srcAccess,
             vk::PipelineStageFlags2 dstStage, vk::AccessFlags2 dstAccess)
{
    const vk::MemoryBarrier2 memory(srcStage, srcAccess, dstStage, dstAccess);
    cmd.pipelineBarrier2(vk::DependencyInfo({}, memory, {}, {}));
}

// Changes the layout of the single colour mip level and layer that RawImage has. Both queue
// families are ignored, so ownership doesn't move between queues.
void imageBarrier(vk::CommandBuffer cmd, vk::Image image, vk::ImageLayout from, vk::ImageLayout to,
                  vk::PipelineStageFlags2 srcStage, vk::AccessFlags2 srcAccess, vk::PipelineStageFlags2 dstStage,
                  vk::AccessFlags2 dstAccess)
{
    const vk::ImageMemoryBarrier2 transition(srcStage, srcAccess, dstStage, dstAccess, from, to,
                                             VK_QUEUE_FAMILY_IGNORED, VK_QUEUE_FAMILY_IGNORED, image,
                                             {vk::ImageAspectFlagBits::eColor, 0, 1, 0, 1});
    cmd.pipelineBarrier2(vk::DependencyInfo({}, {}, {}, transition));
}

using Stage = vk::PipelineStageFlagBits2;
using Access = vk::AccessFlagBits2;
using Memory = vk::MemoryPropertyFlagBits;
using Usage = vk::BufferUsageFlagBits;
const vk::PipelineStageFlags2 kShaders = Stage::eVertexShader | Stage::eFragmentShader | Stage::eComputeShader;
// Coherent memory lets the raw peers memcpy to and from mapped pointers without flushing or
// invalidating ranges. Dropping that flag would mean adding those calls.
constexpr vk::MemoryPropertyFlags kHostMemory = Memory::eHostVisible | Memory::eHostCoherent;

// Keeps the copies out of ordinary memory from being optimised away.
volatile std::uint8_t gSink = 0;
// Folds the middle byte into a volatile, which the compiler has to treat as an observable effect.
// The vector must not be empty, as index 0 would then be out of range.
void consume(const std::vector<std::byte>& bytes)
{
    gSink = gSink ^ static_cast<std::uint8_t>(bytes[bytes.size() / 2]);
}

// ---- buffers (size in bytes) ----

struct RawBufferUpload {
    RawBufferUpload(Gpu& gpu, std::uint64_t bytes)
        : size(bytes),
          staging(gpu.vkDevice(), gpu.vkPhysical(), size, Usage::eTransferSrc, kHostMemory, {}),
          target(gpu.vkDevice(), gpu.vkPhysical(), size, Usage::eTransferDst | Usage::eTransferSrc, {},
                 Memory::eDeviceLocal),
          queue(*gpu.device),
          data(size, std::byte{7})
    {
    }
    void round()
    {
        // This copy is part of the timed round. It must come before the submission, which makes
        // earlier host writes to coherent memory visible to the device without a barrier.
        std::memcpy(staging.mapped, data.data(), size);
        queue.run([&](vk::CommandBuffer cmd) {
            // Orders this copy after any earlier use of the target, which is overwritten in every
            // round.
            barrier(cmd, Stage::eAllCommands, Access::eMemoryRead, Stage::eAllTransfer, Access::eTransferWrite);
            cmd.copyBuffer(staging.buffer, target.buffer, vk::BufferCopy(0, 0, size));
            // Makes the copied bytes visible to whatever might read the buffer next, so the raw
            // side pays for the same kind of hand-over a real program needs.
            barrier(cmd, Stage::eAllTransfer, Access::eTransferWrite, Stage::eAllCommands, Access::eMemoryRead);
        });
    }
    // Stays the first member because the initialisers of the buffers and of the data vector read
    // it, and members are initialised in order of declaration.
    std::uint64_t size;
    RawBuffer staging;
    RawBuffer target;
    RawQueue queue;
    std::vector<std::byte> data;
};

// Readback buffers start as copy destinations, all others in the common state. Since the
// description names a state and asks to keep it, the round() methods make no state calls of their
// own.
gpu::BufferHandle layerBuffer(gpu::IDevice& layer, std::uint64_t size, gpu::CpuAccessMode access)
{
    gpu::BufferDesc desc;
    desc.byteSize = size;
    desc.debugName = access == gpu::CpuAccessMode::Read ? "Readback" : "Buffer";
    desc.cpuAccess = access;
    desc.initialState =
        access == gpu::CpuAccessMode::Read ? gpu::ResourceStates::CopyDest : gpu::ResourceStates::Common;
    desc.keepInitialState = true;
    return layer.createBuffer(desc);
}

struct LayerBufferUpload {
    LayerBufferUpload(Gpu& gpu, std::uint64_t bytes)
        : layer(*gpu.layer),
          size(bytes),
          target(layerBuffer(layer, size, gpu::CpuAccessMode::NoAccess)),
          list(layer.createCommandList()),
          done(layer.createEventQuery()),
          data(size, std::byte{7})
    {
    }
    void round()
    {
        list->open();
        list->writeBuffer(target, data.data(), size);
        list->close();
        layer.executeCommandList(list);
        // The query is set after the list has been executed, so it marks the end of that work.
        // Waiting on it makes the round synchronous, like the raw one.
        layer.setEventQuery(done, gpu::CommandQueue::Graphics);
        layer.waitEventQuery(done);
        // Collecting inside the round counts the layer's clean-up in its time and keeps finished
        // work from piling up over thousands of rounds.
        layer.runGarbageCollection();
    }
    gpu::IDevice& layer;
    std::uint64_t size;
    gpu::BufferHandle target;
    gpu::CommandListHandle list;
    gpu::EventQueryHandle done;
    std::vector<std::byte> data;
};

struct RawBufferReadback {
    // The source is never filled, because only the speed of the copy matters and not its content.
    // Host-cached memory is preferred for the readback buffer, as CPU reads from uncached memory
    // are slow; without such a type, memoryType falls back to plain coherent memory.
    RawBufferReadback(Gpu& gpu, std::uint64_t bytes)
        : size(bytes),
          source(gpu.vkDevice(), gpu.vkPhysical(), size, Usage::eTransferDst | Usage::eTransferSrc, {},
                 Memory::eDeviceLocal),
          readback(gpu.vkDevice(), gpu.vkPhysical(), size, Usage::eTransferDst, kHostMemory, Memory::eHostCached),
          queue(*gpu.device),
          out(size)
    {
    }
    void round()
    {
        queue.run([&](vk::CommandBuffer cmd) {
            barrier(cmd, Stage::eAllCommands, Access::eMemoryWrite, Stage::eAllTransfer, Access::eTransferRead);
            cmd.copyBuffer(source.buffer, readback.buffer, vk::BufferCopy(0, 0, size));
            // Waiting on the semaphore alone doesn't make device writes visible to the CPU; this
            // dependency on the host stage does, even for coherent memory.
            barrier(cmd, Stage::eAllTransfer, Access::eTransferWrite, Stage::eHost, Access::eHostRead);
        });
        std::memcpy(out.data(), readback.mapped, size);
        consume(out);
    }
    std::uint64_t size;
    RawBuffer source;
    RawBuffer readback;
    RawQueue queue;
    std::vector<std::byte> out;
};

struct LayerBufferReadback {
    // Needs no event query, unlike the upload: the map call in round() does the waiting.
    LayerBufferReadback(Gpu& gpu, std::uint64_t bytes)
        : layer(*gpu.layer),
          size(bytes),
          source(layerBuffer(layer, size, gpu::CpuAccessMode::NoAccess)),
          readback(layerBuffer(layer, size, gpu::CpuAccessMode::Read)),
          list(layer.createCommandList()),
          out(size)
    {
    }
    void round()
    {
        list->open();
        // The destination and its offset come first, then the source and its offset.
        list->copyBuffer(readback, 0, source, 0, size);
        list->close();
        layer.executeCommandList(list);
        // Mapping waits for the copy.
        std::memcpy(out.data(), layer.mapBuffer(readback, gpu::CpuAccessMode::Read), size);
        layer.unmapBuffer(readback);
        layer.runGarbageCollection();
        consume(out);
    }
    gpu::IDevice& layer;
    std::uint64_t size;
    gpu::BufferHandle source;
    gpu::BufferHandle readback;
    gpu::CommandListHandle list;
    std::vector<std::byte> out;
};

// ---- square RGBA8 textures (side in texels; rows of 4 * side bytes, already
// 256-byte aligned, so both sides copy rows without padding) ----

struct RawTexture {
    // The side is widened before multiplying, since 32768 * 32768 * 4 is already 2^32 and would
    // wrap to 0 in 32 bits. The zero row length and image height in the region tell Vulkan that
    // rows are tightly packed, so a 1024 texel row takes 4096 bytes.
    RawTexture(Gpu& gpu, std::uint32_t textureSide)
        : side(textureSide),
          size(std::uint64_t(side) * side * 4),
          image(gpu.vkDevice(), gpu.vkPhysical(), side),
          queue(*gpu.device),
          region(0, 0, 0, {vk::ImageAspectFlagBits::eColor, 0, 0, 1}, {0, 0, 0}, {side, side, 1})
    {
        // A one-time transition that sets up what inLayout relies on: between rounds the image is
        // always in the shader-read layout. Starting from the undefined layout discards the
        // contents, of which there are none yet.
        queue.run([&](vk::CommandBuffer cmd) {
            imageBarrier(cmd, image.image, vk::ImageLayout::eUndefined, vk::ImageLayout::eShaderReadOnlyOptimal,
                         Stage::eNone, Access::eNone, kShaders, Access::eShaderRead);
        });
    }
    // Records `copy` with the image moved into `layout` and back to the shader-resource
    // state; a readback also makes the copy visible to the host.
    template <typename Copy>
    void inLayout(vk::ImageLayout layout, vk::AccessFlags2 access, bool readback, Copy&& copy)
    {
        queue.run([&](vk::CommandBuffer cmd) {
            imageBarrier(cmd, image.image, vk::ImageLayout::eShaderReadOnlyOptimal, layout, kShaders,
                         Access::eShaderRead, Stage::eAllTransfer, access);
            copy(cmd);
            // Returns the image to the layout the next call starts from. Leaving this out would
            // make the next round's first barrier name the wrong old layout.
            imageBarrier(cmd, image.image, layout, vk::ImageLayout::eShaderReadOnlyOptimal, Stage::eAllTransfer, access,
                         kShaders, Access::eShaderRead);
            if (readback) {
                // Uses transfer write rather than the caller's access: a readback reads the image
                // but writes the buffer, and it is the buffer that the host reads.
                barrier(cmd, Stage::eAllTransfer, Access::eTransferWrite, Stage::eHost, Access::eHostRead);
            }
        });
    }
    std::uint32_t side;
    std::uint64_t size;
    RawImage image;
    RawQueue queue;
    vk::BufferImageCopy region;
};

struct RawTextureUpload : RawTexture {
    // The base class is constructed first, so size already holds the byte count when the staging
    // buffer and the data are made.
    RawTextureUpload(Gpu& gpu, std::uint32_t textureSide)
        : RawTexture(gpu, textureSide),
          staging(gpu.vkDevice(), gpu.vkPhysical(), size, Usage::eTransferSrc, kHostMemory, {}),
          data(size, std::byte{7})
    {
    }
    void round()
    {
        std::memcpy(staging.mapped, data.data(), size);
        inLayout(vk::ImageLayout::eTransferDstOptimal, Access::eTransferWrite, false, [&](vk::CommandBuffer cmd) {
            cmd.copyBufferToImage(staging.buffer, image.image, vk::ImageLayout::eTransferDstOptimal, region);
        });
    }
    RawBuffer staging;
    std::vector<std::byte> data;
};

struct RawTextureReadback : RawTexture {
    RawTextureReadback(Gpu& gpu, std::uint32_t textureSide)
        : RawTexture(gpu, textureSide),
          readback(gpu.vkDevice(), gpu.vkPhysical(), size, Usage::eTransferDst, kHostMemory, Memory::eHostCached),
          out(size)
    {
    }
    void round()
    {
        inLayout(vk::ImageLayout::eTransferSrcOptimal, Access::eTransferRead, true, [&](vk::CommandBuffer cmd) {
            cmd.copyImageToBuffer(image.image, vk::ImageLayout::eTransferSrcOptimal, readback.buffer, region);
        });
        std::memcpy(out.data(), readback.mapped, size);
        consume(out);
    }
    RawBuffer readback;
    std::vector<std::byte> out;
};

// Describes both the texture and the staging texture of the readback case, so the two agree in
// size and format. The shader-resource state matches the layout in which the raw peer leaves its
// image.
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

struct LayerTextureUpload {
    LayerTextureUpload(Gpu& gpu, std::uint32_t textureSide)
        : layer(*gpu.layer),
          side(textureSide),
          texture(layer.createTexture(layerTexture(side))),
          list(layer.createCommandList()),
          done(layer.createEventQuery()),
          data(std::uint64_t(side) * side * 4, std::byte{7})
    {
    }
    void round()
    {
        list->open();
        // The last argument is the distance between source rows in bytes, 4096 for a side of 1024;
        // the data has no padding.
        list->writeTexture(texture, 0, 0, data.data(), side * 4);
        list->close();
        layer.executeCommandList(list);
        layer.setEventQuery(done, gpu::CommandQueue::Graphics);
        layer.waitEventQuery(done);
        layer.runGarbageCollection();
    }
    gpu::IDevice& layer;
    std::uint32_t side;
    gpu::TextureHandle texture;
    gpu::CommandListHandle list;
    gpu::EventQueryHandle done;
    std::vector<std::byte> data;
};

struct LayerTextureReadback {
    LayerTextureReadback(Gpu& gpu, std::uint32_t side)
        : layer(*gpu.layer),
          texture(layer.createTexture(layerTexture(side))),
          staging(layer.createStagingTexture(layerTexture(side), gpu::CpuAccessMode::Read)),
          list(layer.createCommandList()),
          out(std::uint64_t(side) * side * 4)
    {
    }
    void round()
    {
        list->open();
        list->copyTexture(staging, gpu::TextureSlice(), texture, gpu::TextureSlice());
        list->close();
        layer.executeCommandList(list);
        std::size_t rowPitch = 0;
        // Mapping waits for the copy; rows are 4 * side bytes apart here, as in the raw peer.
        const void* mapped = layer.mapStagingTexture(staging, gpu::TextureSlice(), gpu::CpuAccessMode::Read, &rowPitch);
        // A single memcpy is right only while the mapped rows are as tightly packed as the output.
        // If a side with padded rows is ever added, this has to copy row by row using rowPitch.
        std::memcpy(out.data(), mapped, out.size());
        layer.unmapStagingTexture(staging);
        layer.runGarbageCollection();
        consume(out);
    }
    gpu::IDevice& layer;
    gpu::TextureHandle texture;
    gpu::StagingTextureHandle staging;
    gpu::CommandListHandle list;
    std::vector<std::byte> out;
};

// ---- timing ----

template <typename F>
double seconds(F&& f)
{
    // Measures wall time on a monotonic clock. As each round() blocks until the GPU is done, the
    // result covers the transfer and not just its submission.
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy because it sorts. For an even count it returns the upper of the two middle values:
// with four values, index 2, the third smallest. The input must not be empty, which main ensures
// by asking for at least one run.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double minimum(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

// Raw and Layer each need a constructor taking the Gpu and the parameter, and a round() method.
// The parameter is a byte count for buffers and a side in texels for textures, while bytes serves
// only to work out throughput.
template <typename Raw, typename Layer>
void compare(Gpu& gpu, const std::string& name, std::uint64_t parameter, std::uint64_t bytes, int runs)
{
    Raw raw(gpu, parameter);
    Layer layer(gpu, parameter);
    const double estimate = seconds([&] { raw.round(); }) + seconds([&] { layer.round(); });
    // Shares 0.1 s between the two sides. If one round of each takes 3 ms together, 0.1 / 0.003
    // gives 33 rounds. A pair taking 0.25 s gives 0, which is raised to 1, and very quick ones
    // stop at 2000. The floor of 1e-6 prevents a division by zero.
    const int rounds = std::clamp(static_cast<int>(0.1 / std::max(estimate, 1e-6)), 1, 2000);
    std::vector<double> rawTimes;
    std::vector<double> layerTimes;
    std::vector<double> ratios;
    for (int run = 0; run < runs; ++run) {
        // Returns the mean time of one round; the generic parameter lets the same code time either
        // side.
        const auto timeRounds = [&](auto& side) {
            return seconds([&] {
                       for (int i = 0; i < rounds; ++i) {
                           side.round();
                       }
                   }) /
                   rounds;
        };
        double rawTime = 0.0;
        double layerTime = 0.0;
        if (run % 2 == 0) {
            rawTime = timeRounds(raw);
            layerTime = timeRounds(layer);
        } else {
            layerTime = timeRounds(layer);
            rawTime = timeRounds(raw);
        }
        rawTimes.push_back(rawTime);
        layerTimes.push_back(layerTime);
        // Pairs the two times of the same run, so the median ratio can differ from the ratio of
        // the medians. Raw times 1, 2, 3 with layer times 3, 2, 6 give ratios 3, 1, 2 and a median
        // of 2, while the medians 3 and 2 would give 1.5.
        ratios.push_back(layerTime / rawTime);
    }
    // Decimal gigabytes, although the sizes are binary: 64 MiB is about 0.0671 GB, so a median of
    // 10 ms prints as 6.71 GB/s.
    const double gigabytes = static_cast<double>(bytes) / 1e9;
    std::printf("%-26s | raw min %8.3f median %8.3f ms (%5.2f GB/s) | layer min %8.3f median %8.3f ms (%5.2f GB/s) | "
                "layer/raw min %.2f median %.2f\n",
                name.c_str(), minimum(rawTimes) * 1e3, median(rawTimes) * 1e3, gigabytes / median(rawTimes),
                minimum(layerTimes) * 1e3, median(layerTimes) * 1e3, gigabytes / median(layerTimes), minimum(ratios),
                median(ratios));
    // Shows each finished case at once, even when the output goes to a pipe or file.
    std::fflush(stdout);
}

} // namespace
} // namespace orvane::bench

int main(int argc, char** argv)
{
    using namespace orvane::bench;
    // Text that isn't a number makes atoi return 0, which is raised to 1, as are negative values.
    // At least one run keeps the vectors in compare from being empty.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    // Set before the Gpu is created, so that informational messages from its set-up stay out of
    // the results.
    orvane::Logger::instance().setMinLevel(orvane::LogLevel::Warn);
    // Outlives every case, since compare keeps its two sides as locals that are gone before the
    // next case starts.
    Gpu gpu;
    std::printf("%d runs per case; times per round\n", runs);
    for (const std::uint64_t mebibytes : {1, 16, 64}) {
        const std::uint64_t bytes = mebibytes * kMiB;
        const std::string size = std::to_string(mebibytes) + " MiB";
        compare<RawBufferUpload, LayerBufferUpload>(gpu, "buffer upload " + size, bytes, bytes, runs);
        compare<RawBufferReadback, LayerBufferReadback>(gpu, "buffer readback " + size, bytes, bytes, runs);
    }
    for (const std::uint32_t side : {1024u, 4096u}) {
        // The 4ull makes the product 64 bits wide. The two sides come to 4 MiB and 64 MiB.
        const std::uint64_t bytes = 4ull * side * side;
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        compare<RawTextureUpload, LayerTextureUpload>(gpu, "texture upload " + size, side, bytes, runs);
        compare<RawTextureReadback, LayerTextureReadback>(gpu, "texture readback " + size, side, bytes, runs);
    }
    return 0;
}
