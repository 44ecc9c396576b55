#pragma once

// The Vulkan command list: records into a tracked command buffer taken from the
// queue, tracks resource states, stages writes through its upload manager and
// retains every object it recorded a use of.

#include <cstdint>
#include <memory>

#include <vulkan/vulkan.hpp>

#include <orvane/gpu/CommandList.h>

#include "../StateTracker.h"
#include "VulkanContext.h"
#include "VulkanQueue.h"
#include "VulkanUploadManager.h"

namespace orvane::gpu::vulkan {

class Buffer;
class Device;
class Framebuffer;
class GraphicsPipeline;
class StagingTexture;
class Texture;

class CommandList final : public DeviceObject<ICommandList> {
public:
    CommandList(Device& device, const CommandListParameters& params);
    ~CommandList() override;

    void open() override;
    void close() override;

    void clearTextureFloat(ITexture* texture, TextureSubresourceSet subresources, const Color& color) override;
    void clearDepthStencilTexture(ITexture* texture, TextureSubresourceSet subresources, bool clearDepth, float depth,
                                  bool clearStencil, std::uint8_t stencil) override;
    void writeBuffer(IBuffer* buffer, const void* data, std::size_t size, std::uint64_t destOffset) override;
    void writeTexture(ITexture* dest, std::uint32_t arraySlice, std::uint32_t mipLevel, const void* data,
                      std::size_t rowPitch, std::size_t depthPitch) override;
    void copyBuffer(IBuffer* dest, std::uint64_t destOffset, IBuffer* source, std::uint64_t sourceOffset,
                    std::uint64_t size) override;
    void copyTexture(ITexture* dest, const TextureSlice& destSlice, ITexture* source,
                     const TextureSlice& sourceSlice) override;
    void blitTexture(ITexture* dest, const TextureSlice& destSlice, ITexture* source,
                     const TextureSlice& sourceSlice) override;
    void copyTexture(IStagingTexture* dest, const TextureSlice& destSlice, ITexture* source,
                     const TextureSlice& sourceSlice) override;
    void copyTexture(ITexture* dest, const TextureSlice& destSlice, IStagingTexture* source,
                     const TextureSlice& sourceSlice) override;

    void setTextureState(ITexture* texture, TextureSubresourceSet subresources, ResourceStates state) override;
    void setBufferState(IBuffer* buffer, ResourceStates state) override;
    void beginTrackingTextureState(ITexture* texture, TextureSubresourceSet subresources,
                                   ResourceStates state) override;
    void beginTrackingBufferState(IBuffer* buffer, ResourceStates state) override;
    void commitBarriers() override;
    ResourceStates getTextureSubresourceState(ITexture* texture, std::uint32_t arraySlice,
                                              std::uint32_t mipLevel) override;
    ResourceStates getBufferState(IBuffer* buffer) override;

    void setGraphicsState(const GraphicsState& state) override;
    void setPushConstants(const void* data, std::size_t byteSize) override;
    void draw(const DrawArguments& args) override;
    void drawIndexed(const DrawArguments& args) override;

    void beginTimerQuery(ITimerQuery* query) override;
    void endTimerQuery(ITimerQuery* query) override;
    void beginMarker(const char* name) override;
    void endMarker() override;

    const CommandListParameters& getDesc() const override { return params_; }
    IDevice* getDevice() override;

    // For the device: the closed recording, leaving the list ready to open again
    // (null when the list is not closed), and the number it was submitted under.
    std::unique_ptr<TrackedCommandBuffer> takeRecording();
    void submitted(std::uint64_t submission);

    // For the binding model built on this list: the command buffer being recorded,
    // keeping an object alive with the recording, and the state tracker.
    vk::CommandBuffer commandBuffer() const { return current_ ? current_->commandBuffer : vk::CommandBuffer(); }
    void retain(IResource* object) { current_->retain(object); }
    void requireTextureState(Texture& texture, TextureSubresourceSet subresources, ResourceStates state);
    void requireBufferState(Buffer& buffer, ResourceStates state);

private:
    enum class Phase {
        Idle,
        Open,
        Closed,
    };

    // Reports and returns false when the list is not open; ends the rendering into a
    // framebuffer, which recording operations other than draws may not happen in.
    bool recording(const char* operation);
    // The same without ending the rendering: for operations allowed inside it.
    bool isOpen(const char* operation);

    // Drawing (CommandListGraphics.cpp). Requires the states of everything the graphics
    // state uses, records the barriers and starts rendering when needed, and binds it.
    void applyGraphicsState();
    void beginRendering(const Framebuffer& framebuffer);
    void endRendering();
    // The graphics state's pipeline when a draw may be recorded; null (reported) otherwise.
    GraphicsPipeline* drawingPipeline(const char* operation);
    void requireStagingState(StagingTexture& texture, ResourceStates state);
    void recordBarriers();
    // Drops an open or closed recording that was never submitted.
    void dropRecording();

    Device& device_;
    Queue& queue_;
    const CommandListParameters params_;
    Phase phase_ = Phase::Idle;
    std::unique_ptr<TrackedCommandBuffer> current_;
    StateTracker tracker_;
    UploadManager uploads_;
    bool hostReadsPending_ = false; // the CPU will read what this recording wrote
    GraphicsState graphicsState_; // valid while graphicsStateSet_
    bool graphicsStateSet_ = false;
    const Framebuffer* rendering_ = nullptr; // the framebuffer rendered into, if any
};

} // namespace orvane::gpu::vulkan
