#pragma once

// A command list records GPU work for one submission at a time: clears, buffer and
// texture writes (staged through the list's own upload memory), copies, state
// changes and timer queries. IDevice::executeCommandLists submits it; it may be
// opened again at once and recorded while the earlier submission runs.
//
// State tracking: the list knows the state of every resource it touched and
// records a barrier (synchronization2) whenever an operation needs another state;
// setTextureState/setBufferState request one explicitly and commitBarriers records
// what is pending. A resource created with keepInitialState starts every list in
// its initial state and is returned to it by close(), so lists may be recorded on
// several threads and submitted in any order.
//
// Retention: the list keeps every object it recorded a use of (and its upload
// memory) alive until the submission has completed and the device's garbage
// collection ran.
//
// Drawing: setGraphicsState binds a pipeline, framebuffer, viewport, binding sets
// and vertex and index buffers, moving the attachments, the binding sets' textures
// and buffers and the vertex and index buffers into the states a draw needs
// (descriptor tables' contents are not tracked); setPushConstants sets the push
// constant block of the bound pipeline; draw and drawIndexed draw with the state
// last set. Any other recording operation between draws ends the rendering into the
// framebuffer; the next draw starts it again with the same state, loading the
// attachments' contents.
//
// Misuse (recording while closed, a range outside a buffer, a staging texture of
// the wrong access) is reported through the device's message callback and the call
// records nothing. open() on a list that is still open (say, after an exception
// left it mid-recording) drops what was recorded and starts afresh. One list is
// recorded by one thread at a time; different lists need no coordination.

#include <cstddef>
#include <cstdint>

#include <orvane/gpu/Buffer.h>
#include <orvane/gpu/Fwd.h>
#include <orvane/gpu/GraphicsState.h>
#include <orvane/gpu/Query.h>
#include <orvane/gpu/RefCountPtr.h>
#include <orvane/gpu/ResourceStates.h>
#include <orvane/gpu/Texture.h>

namespace orvane::gpu {

enum class CommandQueue : std::uint8_t {
    Graphics, // the device's one queue: graphics, compute and copies
};

struct CommandListParameters {
    // Upload memory is taken in chunks of this size; a write larger than a chunk gets
    // a chunk of its own.
    std::uint64_t uploadChunkSize = 64 * 1024;
    CommandQueue queueType = CommandQueue::Graphics;
};

class ICommandList : public IResource {
public:
    virtual void open() = 0;
    // Returns keep-initial-state resources to their initial states and ends recording.
    virtual void close() = 0;

    // Clears the subresources to `color` (converted to integers for integer formats).
    virtual void clearTextureFloat(ITexture* texture, TextureSubresourceSet subresources, const Color& color) = 0;
    virtual void clearDepthStencilTexture(ITexture* texture, TextureSubresourceSet subresources, bool clearDepth,
                                          float depth, bool clearStencil, std::uint8_t stencil) = 0;

    // Copies `size` bytes into the buffer at `destOffset`, staged through upload memory.
    virtual void writeBuffer(IBuffer* buffer, const void* data, std::size_t size, std::uint64_t destOffset = 0) = 0;
    // Writes a whole mip level of one array slice from rows `rowPitch` bytes apart
    // (and depth layers `depthPitch` apart).
    virtual void writeTexture(ITexture* dest, std::uint32_t arraySlice, std::uint32_t mipLevel, const void* data,
                              std::size_t rowPitch, std::size_t depthPitch = 0) = 0;

    virtual void copyBuffer(IBuffer* dest, std::uint64_t destOffset, IBuffer* source, std::uint64_t sourceOffset,
                            std::uint64_t size) = 0;
    virtual void copyTexture(ITexture* dest, const TextureSlice& destSlice, ITexture* source,
                             const TextureSlice& sourceSlice) = 0;
    // Copies a region of one subresource into a region of any size of another (of the
    // same or another colour texture), filtering linearly where the source format
    // allows it and converting between formats (sRGB decoded and encoded). Both
    // formats need FormatSupport::Blit; integer formats blit only to integer formats.
    virtual void blitTexture(ITexture* dest, const TextureSlice& destSlice, ITexture* source,
                             const TextureSlice& sourceSlice) = 0;
    // Texture to staging texture (readback) and back (upload).
    virtual void copyTexture(IStagingTexture* dest, const TextureSlice& destSlice, ITexture* source,
                             const TextureSlice& sourceSlice) = 0;
    virtual void copyTexture(ITexture* dest, const TextureSlice& destSlice, IStagingTexture* source,
                             const TextureSlice& sourceSlice) = 0;

    // Requests a state; the barrier is recorded by the next commitBarriers (every
    // recording operation commits first).
    virtual void setTextureState(ITexture* texture, TextureSubresourceSet subresources, ResourceStates state) = 0;
    virtual void setBufferState(IBuffer* buffer, ResourceStates state) = 0;
    // Declares the state a resource without keepInitialState is in when this list
    // starts using it; no barrier.
    virtual void beginTrackingTextureState(ITexture* texture, TextureSubresourceSet subresources,
                                           ResourceStates state) = 0;
    virtual void beginTrackingBufferState(IBuffer* buffer, ResourceStates state) = 0;
    virtual void commitBarriers() = 0;
    // The tracked state at this point of the recording; Unknown when untracked.
    virtual ResourceStates getTextureSubresourceState(ITexture* texture, std::uint32_t arraySlice,
                                                      std::uint32_t mipLevel) = 0;
    virtual ResourceStates getBufferState(IBuffer* buffer) = 0;

    virtual void setGraphicsState(const GraphicsState& state) = 0;
    // Copies `byteSize` bytes (a multiple of 4, at most the pipeline's push constant
    // block) into the bound pipeline's push constants, from offset 0.
    virtual void setPushConstants(const void* data, std::size_t byteSize) = 0;
    virtual void draw(const DrawArguments& args) = 0;
    // Needs an index buffer in the graphics state.
    virtual void drawIndexed(const DrawArguments& args) = 0;

    virtual void beginTimerQuery(ITimerQuery* query) = 0;
    virtual void endTimerQuery(ITimerQuery* query) = 0;

    // A named region for debugging tools.
    virtual void beginMarker(const char* name) = 0;
    virtual void endMarker() = 0;

    virtual const CommandListParameters& getDesc() const = 0;
    virtual IDevice* getDevice() = 0;
};

using CommandListHandle = RefCountPtr<ICommandList>;

} // namespace orvane::gpu
