#pragma once

// The checking command list: knows whether the inner list is open and which
// graphics state it holds, refuses calls that do not fit, and passes the rest on.

#include <cstdint>

#include <orvane/gpu/CommandList.h>

#include "../RefCounted.h"

namespace orvane::gpu::validation {

class ValidationDevice;

class ValidationCommandList final : public RefCounted<ICommandList> {
public:
    ValidationCommandList(ValidationDevice& device, CommandListHandle inner);

    ICommandList* inner() const { return inner_.get(); }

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

    const CommandListParameters& getDesc() const override { return inner_->getDesc(); }
    IDevice* getDevice() override;

private:
    // False (refused) when the list is not open.
    bool isOpen(const char* operation);
    // The problem that keeps the state from being bound, or nothing.
    std::string problemWith(const GraphicsState& state) const;
    // False (refused) when no graphics state is bound.
    bool hasGraphicsState(const char* operation);

    ValidationDevice& device_;
    const CommandListHandle inner_;
    bool open_ = false;
    bool graphicsStateSet_ = false;
    bool indexed_ = false; // the bound state has an index buffer
    std::uint32_t pushConstantBytes_ = 0; // of the bound pipeline
};

} // namespace orvane::gpu::validation
