#pragma once

// The Vulkan device of the rendering layer: object creation, mapping, queries and
// submission on top of an rhi::Device.

#include <cstdint>
#include <memory>
#include <mutex>

#include <orvane/gpu/Device.h>

#include "VulkanContext.h"
#include "VulkanQueue.h"

namespace orvane::gpu::vulkan {

class Texture;
class TimerQueryPool;

class Device final : public RefCounted<IDevice> {
public:
    explicit Device(const DeviceDesc& desc);
    ~Device() override;

    TextureHandle createTexture(const TextureDesc& desc) override;
    TextureHandle createHandleForNativeTexture(VkImage image, const TextureDesc& desc) override;
    StagingTextureHandle createStagingTexture(const TextureDesc& desc, CpuAccessMode cpuAccess) override;
    void* mapStagingTexture(IStagingTexture* texture, const TextureSlice& slice, CpuAccessMode cpuAccess,
                            std::size_t* outRowPitch) override;
    void unmapStagingTexture(IStagingTexture* texture) override;

    BufferHandle createBuffer(const BufferDesc& desc) override;
    void* mapBuffer(IBuffer* buffer, CpuAccessMode cpuAccess) override;
    void unmapBuffer(IBuffer* buffer) override;
    MemoryRequirements getBufferMemoryRequirements(IBuffer* buffer) override;
    HeapHandle createHeap(const HeapDesc& desc) override;
    bool bindBufferMemory(IBuffer* buffer, IHeap* heap, std::uint64_t offset) override;

    SamplerHandle createSampler(const SamplerDesc& desc) override;

    // DeviceBindingModel.cpp
    ShaderHandle createShader(const ShaderDesc& desc, const void* binary, std::size_t binarySize) override;
    InputLayoutHandle createInputLayout(const VertexAttributeDesc* attributes, std::uint32_t attributeCount,
                                        IShader* vertexShader) override;
    BindingLayoutHandle createBindingLayout(const BindingLayoutDesc& desc) override;
    BindingLayoutHandle createBindlessLayout(const BindlessLayoutDesc& desc) override;
    BindingSetHandle createBindingSet(const BindingSetDesc& desc, IBindingLayout* layout) override;
    DescriptorTableHandle createDescriptorTable(IBindingLayout* layout) override;
    void resizeDescriptorTable(IDescriptorTable* table, std::uint32_t newSize, bool keepContents) override;
    bool writeDescriptorTable(IDescriptorTable* table, const BindingSetItem& item) override;
    FramebufferHandle createFramebuffer(const FramebufferDesc& desc) override;
    GraphicsPipelineHandle createGraphicsPipeline(const GraphicsPipelineDesc& desc,
                                                  const FramebufferInfo& framebufferInfo) override;

    EventQueryHandle createEventQuery() override;
    void setEventQuery(IEventQuery* query, CommandQueue queue) override;
    bool pollEventQuery(IEventQuery* query) override;
    void waitEventQuery(IEventQuery* query) override;
    void resetEventQuery(IEventQuery* query) override;

    TimerQueryHandle createTimerQuery() override;
    bool pollTimerQuery(ITimerQuery* query) override;
    float getTimerQueryTime(ITimerQuery* query) override;
    void resetTimerQuery(ITimerQuery* query) override;

    CommandListHandle createCommandList(const CommandListParameters& params) override;
    std::uint64_t executeCommandLists(ICommandList* const* lists, std::size_t count, CommandQueue queue) override;
    void queueWaitForSemaphore(CommandQueue queue, VkSemaphore semaphore, std::uint64_t value) override;
    void queueSignalSemaphore(CommandQueue queue, VkSemaphore semaphore, std::uint64_t value) override;

    void runGarbageCollection() override;
    void waitForIdle() override;

    FormatSupport queryFormatSupport(Format format) override;
    std::vector<std::byte> getPipelineCacheData() override;
    std::size_t liveObjectCount() const override { return context_.liveObjects.load(); }
    IMessageCallback& getMessageCallback() override { return context_.messages; }
    rhi::Device& getNativeDevice() override { return context_.rhi; }

    Context& context() { return context_; }
    Queue& queue() { return queue_; }

private:
    // Moves a new keep-initial-state texture from undefined contents into its initial
    // state, in a command buffer submitted ahead of the next batch.
    void recordInitialTransition(Texture& texture);

    Context context_;
    Queue queue_;
    // Shared by every pipeline the device makes, so a pipeline made again (or one
    // sharing its shaders) compiles faster on drivers that cache.
    vk::PipelineCache pipelineCache_;
    RefCountPtr<TimerQueryPool> timerQueries_; // null when the GPU cannot time work
    std::uint64_t timestampMask_ = 0;
    // Guards the initial transitions and orders them before every submission that
    // may use their textures.
    std::mutex initialTransitionsMutex_;
    std::unique_ptr<TrackedCommandBuffer> initialTransitions_;
};

} // namespace orvane::gpu::vulkan
