#pragma once

// Render-target textures handed out by format and size, so the render graph does not
// create its images every frame. Each frame slot of the frame driver owns one pool,
// so a texture is never handed to two frames that may be on the GPU together.
// beginFrame() starts a use of the slot: every record becomes free again, and one
// not handed out for more than kTransientIdleFrames uses of the slot is released (at
// its ninth beginFrame without use). Within one frame a record is handed out at most
// once, so two images of one graph never share a texture.
//
// Every pooled texture is two-dimensional with one layer, mip level and sample,
// usable as a shader resource and a render target, and kept in the shader-resource
// state (each command list starts from it and returns to it). In the full bindless
// mode it is registered in the bindless table; in the fallback mode passes bind their
// inputs directly, so by default it gets no index there (PoolIndexing). A
// registration that finds the table full first releases this pool's records that
// are idle in the current frame, then tries once more.
//
// Lifetime: a record (and the reference acquire returns) lives until beginFrame
// releases it or clear() runs; records never move. The textures go no sooner than
// the GPU is done with them, since beginFrame runs after the slot's previous frame
// has completed. Failures throw rhi::VulkanError: "could not create render target "
// + name (VK_ERROR_OUT_OF_DEVICE_MEMORY) and the bindless table's errors; the pool
// is left as it was, but for idle records a full table made it release. Used by the
// recording thread only; not thread-safe.

#include <cstdint>
#include <memory>
#include <vector>

#include <orvane/frame/BindlessTable.h>
#include <orvane/frame/Export.h>
#include <orvane/frame/Fwd.h>
#include <orvane/gpu/Format.h>
#include <orvane/gpu/Texture.h>

namespace orvane::render {

// Uses of a frame slot a record may go without being handed out and stay pooled.
inline constexpr std::uint32_t kTransientIdleFrames = 8;

struct PooledImage {
    gpu::TextureHandle texture;
    // The texture's, kept here so a search does not ask the texture.
    gpu::Format format = gpu::Format::UNKNOWN;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bindlessIndex = kInvalidBindlessIndex;
    std::uint32_t idleFrames = 0; // consecutive uses of the slot without being handed out
    bool inUse = false; // handed out since the last beginFrame
};

// What a pooled texture is made as: two-dimensional, one layer, mip level and sample,
// a shader resource and render target cleared to 0, kept in the shader-resource state.
// Textures that outlive frames but are used like the graph's images start from it too.
ORVANE_FRAME_API gpu::TextureDesc pooledTextureDesc(gpu::Format format, std::uint32_t width, std::uint32_t height,
                                                    const char* name);

// Which pooled textures get a bindless index.
enum class PoolIndexing : std::uint8_t {
    FullModeOnly, // only in the full bindless mode
    EveryMode, // in both modes (the fallback mode gives them direct indices)
};

class ORVANE_FRAME_API TransientImagePool {
public:
    // `device` and `bindless` are not owned and must outlive the pool.
    TransientImagePool(gpu::IDevice* device, BindlessTable& bindless,
                       PoolIndexing indexing = PoolIndexing::FullModeOnly);
    ~TransientImagePool();

    TransientImagePool(const TransientImagePool&) = delete;
    TransientImagePool& operator=(const TransientImagePool&) = delete;

    // The first free record of exactly this format and size, or a new one; marked in
    // use. `name` names a new texture for debugging tools.
    const PooledImage& acquire(gpu::Format format, std::uint32_t width, std::uint32_t height, const char* name);
    // Hands out `image` again: a record this pool handed out while generation() had
    // the value it has now. False, and nothing changes, when it is in use this frame.
    bool reacquire(const PooledImage& image);
    // Once per use of the owning frame slot, before any acquire of that frame.
    void beginFrame();
    // Releases every record and its bindless index.
    void clear();

    // Records held, in creation order.
    std::size_t size() const { return images_.size(); }
    // Renewed whenever a record is made or dropped; unique among all pools of the
    // process. While it holds, the records are the ones it held before.
    std::uint64_t generation() const { return generation_; }

private:
    gpu::TextureHandle createTexture(gpu::Format format, std::uint32_t width, std::uint32_t height, const char* name);
    std::uint32_t registerTexture(gpu::ITexture* texture);
    // Drops the records not handed out this frame; false when there was none.
    bool releaseIdle();

    gpu::IDevice* device_;
    BindlessTable& bindless_;
    bool registers_;
    std::vector<std::unique_ptr<PooledImage>> images_;
    // Every record before this index is in use this frame: acquire starts its search
    // here, so a frame of many images of one kind does not rescan the ones it took.
    std::size_t firstMaybeFree_ = 0;
    std::uint64_t generation_;
};

} // namespace orvane::render
