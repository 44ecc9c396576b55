/*
 * Wraps a command list and forwards calls to it after checking them against a small record of what
 * the inner list holds. Recording calls pass through isOpen, and draws and push constants also
 * through hasGraphicsState; a failed check is reported to the device with the operation's name and
 * the inner list does not see the call. setGraphicsState fills the record that later draws and
 * push constants are judged by, so it has to succeed after open and before them. Opening, closing
 * or a refused state clears that record.
 */
#include "ValidationCommandList.h"

#include <algorithm>
#include <string>

#include "ValidationDevice.h"

namespace orvane::gpu::validation {
namespace {

// The size of the push constant block the pipeline's layouts declare (the largest).
std::uint32_t pushConstantBytes(const IGraphicsPipeline& pipeline)
{
    // Takes the maximum over the layouts, not the sum: blocks of 16 and 64 bytes give 64. Null
    // layouts and layouts without a description are skipped, and a pipeline without push constants
    // gives 0.
    std::uint32_t bytes = 0;
    for (const BindingLayoutHandle& layout : pipeline.getDesc().bindingLayouts) {
        if (const BindingLayoutDesc* desc = layout ? layout->getDesc() : nullptr; desc != nullptr) {
            for (const BindingLayoutItem& item : desc->bindings) {
                if (item.type == ResourceType::PushConstants) {
                    bytes = std::max(bytes, item.size);
                }
            }
        }
    }
    return bytes;
}

} // namespace

// The device is held by reference and must outlive the list. The record starts as not open
// whatever the inner list's condition, so open must be called through this wrapper before
// recording.
ValidationCommandList::ValidationCommandList(ValidationDevice& device, CommandListHandle inner)
    : device_(device),
      inner_(std::move(inner))
{
}

IDevice* ValidationCommandList::getDevice()
{
    // Hands out the validating device, not the inner one, so that callers who reach the device
    // through the list stay within the checks.
    return &device_;
}

bool ValidationCommandList::isOpen(const char* operation)
{
    if (!open_) {
        device_.refuse("{}: the command list is not open", operation);
    }
    return open_;
}

bool ValidationCommandList::hasGraphicsState(const char* operation)
{
    // The open check comes first, so a closed list is reported once, as not open, and not a second
    // time for its missing state.
    if (!isOpen(operation)) {
        return false;
    }
    if (!graphicsStateSet_) {
        device_.refuse("{}: no graphics state with a pipeline is set", operation);
    }
    return graphicsStateSet_;
}

// A graphics state does not carry over from the previous recording. The cached index and push
// constant facts need no reset, because they are read only after graphicsStateSet_ is true again,
// and setGraphicsState refreshes them together with it.
void ValidationCommandList::open()
{
    inner_->open();
    open_ = true;
    graphicsStateSet_ = false;
}

void ValidationCommandList::close()
{
    // Closing a list that is not open is refused, so a second close does not reach the inner list.
    if (isOpen("close")) {
        inner_->close();
        open_ = false;
        graphicsStateSet_ = false;
    }
}

// Returns the first problem found as text, with an empty string meaning that the state fits. The
// order matters: the null test protects the dereferences below it, and the count test protects the
// indexing of the layouts.
std::string ValidationCommandList::problemWith(const GraphicsState& state) const
{
    if (state.pipeline == nullptr || state.framebuffer == nullptr) {
        return "it needs a pipeline and a framebuffer";
    }
    const GraphicsPipelineDesc& pipeline = state.pipeline->getDesc();
    if (state.framebuffer->getFramebufferInfo() != state.pipeline->getFramebufferInfo()) {
        return "the framebuffer's formats differ from those the pipeline was made for";
    }
    if (state.bindings.size() != pipeline.bindingLayouts.size()) {
        return fmt::format("{} binding sets for a pipeline of {} binding layouts", state.bindings.size(),
                           pipeline.bindingLayouts.size());
    }
    // Layouts are matched by identity and position. A set made from a different layout object is
    // refused even if the two descriptions are equal, and so is a null set.
    for (std::size_t i = 0; i < state.bindings.size(); ++i) {
        if (state.bindings[i] == nullptr || state.bindings[i]->getLayout() != pipeline.bindingLayouts[i].get()) {
            return fmt::format("binding set {} was not made for the pipeline's binding layout {}", i, i);
        }
    }
    // Works from the attributes to the buffers: a slot that no attribute reads may stay empty or
    // be bound without effect on the result. Two attributes with bufferIndex 0 are both satisfied
    // by one non-null buffer in slot 0. A pipeline without an input layout needs no vertex
    // buffers.
    if (pipeline.inputLayout) {
        for (std::uint32_t i = 0; i < pipeline.inputLayout->getNumAttributes(); ++i) {
            const VertexAttributeDesc& attribute = *pipeline.inputLayout->getAttributeDesc(i);
            const bool bound =
                std::any_of(state.vertexBuffers.begin(), state.vertexBuffers.end(), [&](const VertexBufferBinding& b) {
                    return b.buffer != nullptr && b.slot == attribute.bufferIndex;
                });
            if (!bound) {
                return fmt::format("no vertex buffer in slot {} for attribute '{}'", attribute.bufferIndex,
                                   attribute.name);
            }
        }
    }
    // The format counts only when an index buffer is given. A state without one is accepted here,
    // and drawIndexed refuses it later.
    const Format indexFormat = state.indexBuffer.format;
    if (state.indexBuffer.buffer != nullptr && indexFormat != Format::R16_UINT && indexFormat != Format::R32_UINT) {
        return "indices must be R16_UINT or R32_UINT";
    }
    return {};
}

void ValidationCommandList::setGraphicsState(const GraphicsState& state)
{
    if (!isOpen("setGraphicsState")) {
        return;
    }
    // A refused state also invalidates the one set before it. The inner list still holds the
    // earlier state, so without clearing the flag the following draws would run with the wrong
    // pipeline.
    if (const std::string problem = problemWith(state); !problem.empty()) {
        graphicsStateSet_ = false;
        device_.refuse("setGraphicsState: {}", problem);
        return;
    }
    inner_->setGraphicsState(state);
    graphicsStateSet_ = true;
    // These facts are cached for drawIndexed and setPushConstants, so that neither has to keep the
    // state or its pipeline. They must be updated wherever a new state is accepted.
    indexed_ = state.indexBuffer.buffer != nullptr;
    pushConstantBytes_ = pushConstantBytes(*state.pipeline);
}

void ValidationCommandList::setPushConstants(const void* data, std::size_t byteSize)
{
    if (!hasGraphicsState("setPushConstants")) {
        return;
    }
    // With a block of 64 bytes, sizes 16 and 64 pass, while 68 is too large and 6 is not a
    // multiple of 4. Null data is refused with the same message, even when the size itself would
    // fit.
    if (byteSize > pushConstantBytes_ || byteSize % 4 != 0 || data == nullptr) {
        device_.refuse("setPushConstants: {} bytes do not fit the bound pipeline's push constants of {} bytes",
                       byteSize, pushConstantBytes_);
        return;
    }
    inner_->setPushConstants(data, byteSize);
}

void ValidationCommandList::draw(const DrawArguments& args)
{
    // The arguments are passed on unchecked. A state with an index buffer is accepted here too,
    // since draw does not look at indexed_.
    if (hasGraphicsState("draw")) {
        inner_->draw(args);
    }
}

void ValidationCommandList::drawIndexed(const DrawArguments& args)
{
    if (!hasGraphicsState("drawIndexed")) {
        return;
    }
    // Safe to read here because hasGraphicsState has just confirmed that a state was accepted,
    // which is when indexed_ was last written.
    if (!indexed_) {
        device_.refuse("drawIndexed: the graphics state has no index buffer");
        return;
    }
    inner_->drawIndexed(args);
}

// From here on, operations that do not depend on the graphics state need just an open list. Their
// textures, buffers and ranges go to the inner list as given, null pointers included.
void ValidationCommandList::clearTextureFloat(ITexture* texture, TextureSubresourceSet subresources, const Color& color)
{
    if (isOpen("clearTextureFloat")) {
        inner_->clearTextureFloat(texture, subresources, color);
    }
}

void ValidationCommandList::clearDepthStencilTexture(ITexture* texture, TextureSubresourceSet subresources,
                                                     bool clearDepth, float depth, bool clearStencil,
                                                     std::uint8_t stencil)
{
    if (isOpen("clearDepthStencilTexture")) {
        inner_->clearDepthStencilTexture(texture, subresources, clearDepth, depth, clearStencil, stencil);
    }
}

void ValidationCommandList::writeBuffer(IBuffer* buffer, const void* data, std::size_t size, std::uint64_t destOffset)
{
    if (isOpen("writeBuffer")) {
        inner_->writeBuffer(buffer, data, size, destOffset);
    }
}

void ValidationCommandList::writeTexture(ITexture* dest, std::uint32_t arraySlice, std::uint32_t mipLevel,
                                         const void* data, std::size_t rowPitch, std::size_t depthPitch)
{
    if (isOpen("writeTexture")) {
        inner_->writeTexture(dest, arraySlice, mipLevel, data, rowPitch, depthPitch);
    }
}

void ValidationCommandList::copyBuffer(IBuffer* dest, std::uint64_t destOffset, IBuffer* source,
                                       std::uint64_t sourceOffset, std::uint64_t size)
{
    if (isOpen("copyBuffer")) {
        inner_->copyBuffer(dest, destOffset, source, sourceOffset, size);
    }
}

void ValidationCommandList::copyTexture(ITexture* dest, const TextureSlice& destSlice, ITexture* source,
                                        const TextureSlice& sourceSlice)
{
    if (isOpen("copyTexture")) {
        inner_->copyTexture(dest, destSlice, source, sourceSlice);
    }
}

void ValidationCommandList::blitTexture(ITexture* dest, const TextureSlice& destSlice, ITexture* source,
                                        const TextureSlice& sourceSlice)
{
    if (isOpen("blitTexture")) {
        inner_->blitTexture(dest, destSlice, source, sourceSlice);
    }
}

// The copyTexture overloads report under the same operation name, so a refusal does not tell which
// of them was called.
void ValidationCommandList::copyTexture(IStagingTexture* dest, const TextureSlice& destSlice, ITexture* source,
                                        const TextureSlice& sourceSlice)
{
    if (isOpen("copyTexture")) {
        inner_->copyTexture(dest, destSlice, source, sourceSlice);
    }
}

void ValidationCommandList::copyTexture(ITexture* dest, const TextureSlice& destSlice, IStagingTexture* source,
                                        const TextureSlice& sourceSlice)
{
    if (isOpen("copyTexture")) {
        inner_->copyTexture(dest, destSlice, source, sourceSlice);
    }
}

void ValidationCommandList::setTextureState(ITexture* texture, TextureSubresourceSet subresources, ResourceStates state)
{
    if (isOpen("setTextureState")) {
        inner_->setTextureState(texture, subresources, state);
    }
}

void ValidationCommandList::setBufferState(IBuffer* buffer, ResourceStates state)
{
    if (isOpen("setBufferState")) {
        inner_->setBufferState(buffer, state);
    }
}

void ValidationCommandList::beginTrackingTextureState(ITexture* texture, TextureSubresourceSet subresources,
                                                      ResourceStates state)
{
    if (isOpen("beginTrackingTextureState")) {
        inner_->beginTrackingTextureState(texture, subresources, state);
    }
}

void ValidationCommandList::beginTrackingBufferState(IBuffer* buffer, ResourceStates state)
{
    if (isOpen("beginTrackingBufferState")) {
        inner_->beginTrackingBufferState(buffer, state);
    }
}

void ValidationCommandList::commitBarriers()
{
    if (isOpen("commitBarriers")) {
        inner_->commitBarriers();
    }
}

// State queries record nothing, so they skip the open check and are answered by the inner list
// even when this one is closed.
ResourceStates ValidationCommandList::getTextureSubresourceState(ITexture* texture, std::uint32_t arraySlice,
                                                                 std::uint32_t mipLevel)
{
    return inner_->getTextureSubresourceState(texture, arraySlice, mipLevel);
}

ResourceStates ValidationCommandList::getBufferState(IBuffer* buffer)
{
    return inner_->getBufferState(buffer);
}

// Beginning and ending a query are checked separately for an open list; no record is kept here of
// which queries have begun.
void ValidationCommandList::beginTimerQuery(ITimerQuery* query)
{
    if (isOpen("beginTimerQuery")) {
        inner_->beginTimerQuery(query);
    }
}

void ValidationCommandList::endTimerQuery(ITimerQuery* query)
{
    if (isOpen("endTimerQuery")) {
        inner_->endTimerQuery(query);
    }
}

void ValidationCommandList::beginMarker(const char* name)
{
    if (isOpen("beginMarker")) {
        inner_->beginMarker(name);
    }
}

// Marker depth is not counted here, so an endMarker without a matching beginMarker still reaches
// the inner list.
void ValidationCommandList::endMarker()
{
    if (isOpen("endMarker")) {
        inner_->endMarker();
    }
}

} // namespace orvane::gpu::validation
