#pragma once

// The rendering layer's device: creates textures, staging textures, buffers, heaps,
// samplers, queries and command lists on a device of the Vulkan device layer,
// submits command lists to its queue and releases what finished submissions held.
//
// Failures: a creation that fails (bad description, out of memory) reports an error
// through the message callback and returns a null handle; misuse of a call is
// reported the same way and the call does nothing. Errors of the queue itself
// (device loss) throw the device layer's exceptions (rhi::VulkanError,
// rhi::DeviceLostError).
//
// Shaders, binding layouts, binding sets, descriptor tables, input layouts,
// framebuffers and pipelines are made here too; descriptor tables are written here
// (see BindingSet.h for when that is allowed).
//
// Lifetime: every object created by a device must be released before the device
// goes, and the device before the rhi::Device it was created on; the device waits
// for the GPU and reports objects still alive when it is destroyed. Objects a
// submission holds are released by runGarbageCollection once the submission has
// completed, so call it regularly (the frame driver does, once per frame). A new
// texture that keeps its initial state is moved into that state by a command buffer
// that travels with the next submission, and is held until that one completes.
//
// Threads: every function of the device may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <orvane/gpu/BindingLayout.h>
#include <orvane/gpu/BindingSet.h>
#include <orvane/gpu/Buffer.h>
#include <orvane/gpu/CommandList.h>
#include <orvane/gpu/Export.h>
#include <orvane/gpu/Format.h>
#include <orvane/gpu/Framebuffer.h>
#include <orvane/gpu/Heap.h>
#include <orvane/gpu/InputLayout.h>
#include <orvane/gpu/Pipeline.h>
#include <orvane/gpu/Query.h>
#include <orvane/gpu/RefCountPtr.h>
#include <orvane/gpu/Sampler.h>
#include <orvane/gpu/Shader.h>
#include <orvane/gpu/Texture.h>
#include <orvane/gpu/VulkanHandles.h>
#include <orvane/rhi/Fwd.h>

namespace orvane::gpu {

enum class MessageSeverity : std::uint8_t {
    Info,
    Warning,
    Error,
    Fatal,
};

// Receives the layer's messages; may be called from any thread.
class IMessageCallback {
public:
    virtual void message(MessageSeverity severity, const char* text) = 0;

protected:
    ~IMessageCallback() = default;
};

// The process-wide callback that logs on category "NVRHI": information at debug
// level, warnings at warn level, errors and fatal messages at error level.
ORVANE_GPU_API IMessageCallback& logMessageCallback();

struct DeviceDesc {
    rhi::Device* device = nullptr; // required; must outlive the created device
    IMessageCallback* messageCallback = nullptr; // null: logMessageCallback()
    std::uint32_t maxTimerQueries = 256; // timer queries alive at once
    // What an earlier device's getPipelineCacheData gave, to start the pipeline cache
    // from; read during createDevice only. The caller has checked that its header
    // names this device; the driver ignores data it cannot use.
    std::span<const std::byte> pipelineCacheData;
};

class IDevice : public IResource {
public:
    virtual TextureHandle createTexture(const TextureDesc& desc) = 0;
    // Wraps an image the caller owns (a swapchain image); the image is not destroyed
    // with the handle. Its contents count as undefined until its first use.
    virtual TextureHandle createHandleForNativeTexture(VkImage image, const TextureDesc& desc) = 0;

    // `cpuAccess` is Read (readback) or Write (upload).
    virtual StagingTextureHandle createStagingTexture(const TextureDesc& desc, CpuAccessMode cpuAccess) = 0;
    // The start of one subresource (the slice's mip level and array slice) and its
    // row pitch. Waits until the GPU no longer uses the staging texture. Null on a
    // mode the staging texture was not created for.
    virtual void* mapStagingTexture(IStagingTexture* texture, const TextureSlice& slice, CpuAccessMode cpuAccess,
                                    std::size_t* outRowPitch) = 0;
    virtual void unmapStagingTexture(IStagingTexture* texture) = 0;

    virtual BufferHandle createBuffer(const BufferDesc& desc) = 0;
    // The buffer's memory for a buffer with CPU access in that mode; waits until the
    // GPU no longer uses the buffer. Null on a buffer without that access.
    virtual void* mapBuffer(IBuffer* buffer, CpuAccessMode cpuAccess) = 0;
    virtual void unmapBuffer(IBuffer* buffer) = 0;

    // Placed buffers: the needs of a virtual buffer, a heap, and binding the buffer at
    // an offset (false when it does not fit, is misaligned or is already bound).
    virtual MemoryRequirements getBufferMemoryRequirements(IBuffer* buffer) = 0;
    virtual HeapHandle createHeap(const HeapDesc& desc) = 0;
    virtual bool bindBufferMemory(IBuffer* buffer, IHeap* heap, std::uint64_t offset) = 0;

    virtual SamplerHandle createSampler(const SamplerDesc& desc) = 0;

    // SPIR-V code; null (reported) when it is empty, not whole 32-bit words or
    // refused by the driver.
    virtual ShaderHandle createShader(const ShaderDesc& desc, const void* binary, std::size_t binarySize) = 0;
    // The vertex shader is not needed by this implementation and may be null.
    virtual InputLayoutHandle createInputLayout(const VertexAttributeDesc* attributes, std::uint32_t attributeCount,
                                                IShader* vertexShader) = 0;
    virtual BindingLayoutHandle createBindingLayout(const BindingLayoutDesc& desc) = 0;
    // Null (reported) when maxCapacity is beyond what the device's bindless mode offers.
    virtual BindingLayoutHandle createBindlessLayout(const BindlessLayoutDesc& desc) = 0;
    virtual BindingSetHandle createBindingSet(const BindingSetDesc& desc, IBindingLayout* layout) = 0;
    // A table of capacity 0 for a bindless layout; resize it before writing.
    virtual DescriptorTableHandle createDescriptorTable(IBindingLayout* layout) = 0;
    // New capacity (at most the layout's maxCapacity); entries below both capacities
    // are kept when asked. Lists already recorded keep the table's former contents.
    virtual void resizeDescriptorTable(IDescriptorTable* table, std::uint32_t newSize, bool keepContents = true) = 0;
    // Writes entry item.slot; false (reported) when it lies outside the capacity or
    // the item does not fit the layout.
    virtual bool writeDescriptorTable(IDescriptorTable* table, const BindingSetItem& item) = 0;
    virtual FramebufferHandle createFramebuffer(const FramebufferDesc& desc) = 0;
    virtual GraphicsPipelineHandle createGraphicsPipeline(const GraphicsPipelineDesc& desc,
                                                          const FramebufferInfo& framebufferInfo) = 0;

    virtual EventQueryHandle createEventQuery() = 0;
    // Marks the end of everything submitted to the queue so far. A query never set
    // (or reset) counts as reached.
    virtual void setEventQuery(IEventQuery* query, CommandQueue queue) = 0;
    virtual bool pollEventQuery(IEventQuery* query) = 0;
    virtual void waitEventQuery(IEventQuery* query) = 0;
    virtual void resetEventQuery(IEventQuery* query) = 0;

    // Null when the device cannot time work or maxTimerQueries are alive.
    virtual TimerQueryHandle createTimerQuery() = 0;
    // True once the submission that ended the query has completed.
    virtual bool pollTimerQuery(ITimerQuery* query) = 0;
    // Seconds between begin and end; waits for the submission. 0 for a query never ended.
    virtual float getTimerQueryTime(ITimerQuery* query) = 0;
    virtual void resetTimerQuery(ITimerQuery* query) = 0;

    virtual CommandListHandle createCommandList(const CommandListParameters& params = {}) = 0;
    // Submits closed lists, in order, in one batch; returns the submission's number
    // (1, 2, ... per device). Lists that are not closed are reported and skipped.
    virtual std::uint64_t executeCommandLists(ICommandList* const* lists, std::size_t count,
                                              CommandQueue queue = CommandQueue::Graphics) = 0;
    std::uint64_t executeCommandList(ICommandList* list, CommandQueue queue = CommandQueue::Graphics)
    {
        return executeCommandLists(&list, 1, queue);
    }
    // The next submission waits for / signals the semaphore (binary: value 0).
    virtual void queueWaitForSemaphore(CommandQueue queue, VkSemaphore semaphore, std::uint64_t value) = 0;
    virtual void queueSignalSemaphore(CommandQueue queue, VkSemaphore semaphore, std::uint64_t value) = 0;

    // Releases what completed submissions held and recycles their command buffers.
    virtual void runGarbageCollection() = 0;
    // Waits until the GPU is idle (it does not collect garbage).
    virtual void waitForIdle() = 0;

    virtual FormatSupport queryFormatSupport(Format format) = 0;
    // The contents of the pipeline cache that every pipeline of the device goes
    // through, for a later device's DeviceDesc; empty when there is none.
    virtual std::vector<std::byte> getPipelineCacheData() = 0;
    // Objects created by this device and not yet destroyed (command lists, textures,
    // buffers, heaps, samplers, queries, shaders, layouts, binding sets, tables,
    // framebuffers, pipelines).
    virtual std::size_t liveObjectCount() const = 0;
    virtual IMessageCallback& getMessageCallback() = 0;
    virtual rhi::Device& getNativeDevice() = 0;
};

// A counted reference like the other handles, named apart from rhi::DeviceHandle (the
// device layer's owner of one raw Vulkan object).
using DeviceRef = RefCountPtr<IDevice>;

// Creates the device on `desc.device`. Sets up Vulkan-Hpp's dispatcher for it.
// Throws rhi::VulkanError when the queue's timeline semaphore cannot be made.
ORVANE_GPU_API DeviceRef createDevice(const DeviceDesc& desc);

} // namespace orvane::gpu
