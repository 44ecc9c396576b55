/*
 * Stands in front of another device behind the same IDevice interface, so callers use either one
 * without change. The reference to the inner device is the only state: there is no lock, cache or
 * list of objects here. Methods with a one-call body hand arguments and results through untouched;
 * the three that are only declared do work of their own. A call that fails a check is reported
 * through refuse and ends in this layer. Command lists made here must be submitted here too, since
 * that is where they are unwrapped.
 */
#pragma once

// The checking device: every call goes to the inner device; command lists are
// wrapped in checking lists, and binding sets are checked against their layouts.

#include <fmt/format.h>

#include <orvane/gpu/Device.h>

#include "../RefCounted.h"

namespace orvane::gpu::validation {

class ValidationDevice final : public RefCounted<IDevice> {
public:
    // Takes the pointer as it is; createValidationLayer turns null away before it gets here.
    explicit ValidationDevice(IDevice* inner);

    // Reports an error that refused a call, through the inner device's callback.
    template <typename... Args>
    void refuse(fmt::format_string<Args...> format, Args&&... args)
    {
        // The format string is checked against the argument types at compile time. Element 2 and
        // slot 5 from createBindingSet give "validation: createBindingSet: element 2 of the
        // layout's item at slot 5 is not filled".
        const std::string text = "validation: " + fmt::format(format, std::forward<Args>(args)...);
        // The text dies when refuse returns, so a callback that keeps the message must copy it.
        // Reporting does not end the refused call: the caller has to return its own failure value
        // afterwards.
        inner_->getMessageCallback().message(MessageSeverity::Error, text.c_str());
    }

    // Textures, like the other resources below, come back as the inner device's own objects
    // without a wrapper. That is why later calls can pass them down again with no unwrapping step.
    TextureHandle createTexture(const TextureDesc& desc) override { return inner_->createTexture(desc); }
    TextureHandle createHandleForNativeTexture(VkImage image, const TextureDesc& desc) override
    {
        return inner_->createHandleForNativeTexture(image, desc);
    }
    StagingTextureHandle createStagingTexture(const TextureDesc& desc, CpuAccessMode cpuAccess) override
    {
        return inner_->createStagingTexture(desc, cpuAccess);
    }
    // The mapped pointer and the row pitch both come from the inner device; nothing is copied or
    // adjusted on the way.
    void* mapStagingTexture(IStagingTexture* texture, const TextureSlice& slice, CpuAccessMode cpuAccess,
                            std::size_t* outRowPitch) override
    {
        return inner_->mapStagingTexture(texture, slice, cpuAccess, outRowPitch);
    }
    void unmapStagingTexture(IStagingTexture* texture) override { inner_->unmapStagingTexture(texture); }

    BufferHandle createBuffer(const BufferDesc& desc) override { return inner_->createBuffer(desc); }
    void* mapBuffer(IBuffer* buffer, CpuAccessMode cpuAccess) override { return inner_->mapBuffer(buffer, cpuAccess); }
    void unmapBuffer(IBuffer* buffer) override { inner_->unmapBuffer(buffer); }
    MemoryRequirements getBufferMemoryRequirements(IBuffer* buffer) override
    {
        return inner_->getBufferMemoryRequirements(buffer);
    }
    HeapHandle createHeap(const HeapDesc& desc) override { return inner_->createHeap(desc); }
    // A false result is passed on without a message from this layer, so the caller must test it.
    bool bindBufferMemory(IBuffer* buffer, IHeap* heap, std::uint64_t offset) override
    {
        return inner_->bindBufferMemory(buffer, heap, offset);
    }

    SamplerHandle createSampler(const SamplerDesc& desc) override { return inner_->createSampler(desc); }

    ShaderHandle createShader(const ShaderDesc& desc, const void* binary, std::size_t binarySize) override
    {
        return inner_->createShader(desc, binary, binarySize);
    }
    InputLayoutHandle createInputLayout(const VertexAttributeDesc* attributes, std::uint32_t attributeCount,
                                        IShader* vertexShader) override
    {
        return inner_->createInputLayout(attributes, attributeCount, vertexShader);
    }
    BindingLayoutHandle createBindingLayout(const BindingLayoutDesc& desc) override
    {
        return inner_->createBindingLayout(desc);
    }
    BindingLayoutHandle createBindlessLayout(const BindlessLayoutDesc& desc) override
    {
        return inner_->createBindlessLayout(desc);
    }
    // Returns null after a refusal, with the reason sent to the message callback, and otherwise
    // whatever the inner device returns.
    BindingSetHandle createBindingSet(const BindingSetDesc& desc, IBindingLayout* layout) override;
    DescriptorTableHandle createDescriptorTable(IBindingLayout* layout) override
    {
        return inner_->createDescriptorTable(layout);
    }
    void resizeDescriptorTable(IDescriptorTable* table, std::uint32_t newSize, bool keepContents) override
    {
        inner_->resizeDescriptorTable(table, newSize, keepContents);
    }
    // The item is not compared with a layout here, unlike the entries of createBindingSet.
    bool writeDescriptorTable(IDescriptorTable* table, const BindingSetItem& item) override
    {
        return inner_->writeDescriptorTable(table, item);
    }
    FramebufferHandle createFramebuffer(const FramebufferDesc& desc) override
    {
        return inner_->createFramebuffer(desc);
    }
    GraphicsPipelineHandle createGraphicsPipeline(const GraphicsPipelineDesc& desc,
                                                  const FramebufferInfo& framebufferInfo) override
    {
        return inner_->createGraphicsPipeline(desc, framebufferInfo);
    }

    EventQueryHandle createEventQuery() override { return inner_->createEventQuery(); }
    void setEventQuery(IEventQuery* query, CommandQueue queue) override { inner_->setEventQuery(query, queue); }
    bool pollEventQuery(IEventQuery* query) override { return inner_->pollEventQuery(query); }
    void waitEventQuery(IEventQuery* query) override { inner_->waitEventQuery(query); }
    void resetEventQuery(IEventQuery* query) override { inner_->resetEventQuery(query); }

    TimerQueryHandle createTimerQuery() override { return inner_->createTimerQuery(); }
    bool pollTimerQuery(ITimerQuery* query) override { return inner_->pollTimerQuery(query); }
    float getTimerQueryTime(ITimerQuery* query) override { return inner_->getTimerQueryTime(query); }
    void resetTimerQuery(ITimerQuery* query) override { inner_->resetTimerQuery(query); }

    // The wrapper is given this device as well as the inner list, and a null from the inner device
    // is returned as null.
    CommandListHandle createCommandList(const CommandListParameters& params) override;
    // Order and count of the lists are kept, and the returned number is the inner device's own.
    std::uint64_t executeCommandLists(ICommandList* const* lists, std::size_t count, CommandQueue queue) override;
    void queueWaitForSemaphore(CommandQueue queue, VkSemaphore semaphore, std::uint64_t value) override
    {
        inner_->queueWaitForSemaphore(queue, semaphore, value);
    }
    void queueSignalSemaphore(CommandQueue queue, VkSemaphore semaphore, std::uint64_t value) override
    {
        inner_->queueSignalSemaphore(queue, semaphore, value);
    }

    // This layer holds no finished work itself, so collecting and waiting are wholly the inner
    // device's business.
    void runGarbageCollection() override { inner_->runGarbageCollection(); }
    void waitForIdle() override { inner_->waitForIdle(); }

    FormatSupport queryFormatSupport(Format format) override { return inner_->queryFormatSupport(format); }
    std::vector<std::byte> getPipelineCacheData() override { return inner_->getPipelineCacheData(); }
    // The inner device's figure, with nothing added here for the checking wrappers.
    std::size_t liveObjectCount() const override { return inner_->liveObjectCount(); }
    // The same callback that refuse reports to, so messages of both layers arrive in one place.
    IMessageCallback& getMessageCallback() override { return inner_->getMessageCallback(); }
    // Calls made directly on the native device go past the checks of this layer.
    rhi::Device& getNativeDevice() override { return inner_->getNativeDevice(); }

private:
    // Const, so the layer stays on one device for life and the null test at creation holds for
    // every later call.
    const DeviceRef inner_;
};

} // namespace orvane::gpu::validation
