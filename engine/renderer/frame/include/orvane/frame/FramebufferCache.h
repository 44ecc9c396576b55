#pragma once

// The framebuffers of raster passes that draw into pooled images, kept across frames
// so the render graph does not make them every frame. One cache serves every frame
// slot of the frame driver. An entry is keyed by its attachments' textures in order
// (colour attachments, then the depth attachment or none) and whether the depth
// attachment is read-only; the render graph always attaches mip level 0 and array
// slice 0 in the texture's own format, so ranges and formats are not part of the key.
// A framebuffer holds its textures, so a key's texture cannot be destroyed (and its
// address reused) while the entry lives. A lookup allocates nothing: the render graph
// asks with the key alone and describes the framebuffer only when it is missing.
//
// prune(frame) drops entries unused for more than kFramebufferIdleFrames frames;
// clear() drops all (before the swapchain is recreated). Failure: "could not create a
// framebuffer" (rhi::VulkanError, VK_ERROR_INITIALIZATION_FAILED); the next get of
// the same key tries again. Used by the recording thread only; not thread-safe.
//
// A caller that asks for the same keys every frame (a render graph, per pass) keeps
// Hints: where its last two different keys were found, so a repeated lookup skips the
// table. A hint holds while the cache has dropped no entry since it was taken.

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include <orvane/core/FunctionRef.h>
#include <orvane/frame/Export.h>
#include <orvane/gpu/Framebuffer.h>
#include <orvane/gpu/Fwd.h>
#include <orvane/gpu/Pipeline.h>

namespace orvane::render {

// Frames an entry may go unused and stay cached.
inline constexpr std::uint64_t kFramebufferIdleFrames = 8;

// The attachments that pick a cached framebuffer.
struct FramebufferKey {
    std::array<const gpu::ITexture*, gpu::BlendState::kMaxRenderTargets> colors{};
    const gpu::ITexture* depth = nullptr;
    std::uint32_t colorCount = 0;
    bool depthReadOnly = false;

    // False (the key unchanged) when the colour attachments are full: such a
    // framebuffer is beyond every device and is not cached.
    bool addColor(const gpu::ITexture* texture)
    {
        if (colorCount == colors.size()) {
            return false;
        }
        colors[colorCount++] = texture;
        return true;
    }
    // Colours past colorCount are null in every key made by addColor.
    bool operator==(const FramebufferKey& other) const
    {
        if (colorCount != other.colorCount || depth != other.depth || depthReadOnly != other.depthReadOnly) {
            return false;
        }
        for (std::uint32_t i = 0; i < colorCount; ++i) {
            if (colors[i] != other.colors[i]) {
                return false;
            }
        }
        return true;
    }
};

struct ORVANE_FRAME_API FramebufferKeyHash {
    std::size_t operator()(const FramebufferKey& key) const;
};

class ORVANE_FRAME_API FramebufferCache {
public:
    struct Entry {
        gpu::FramebufferHandle framebuffer;
        std::uint64_t lastUsed = 0; // frame number
    };
    struct Hint {
        std::uint64_t generation = 0; // none yet
        FramebufferKey key;
        Entry* entry = nullptr;
    };
    using Hints = std::array<Hint, 2>;

    FramebufferCache();
    FramebufferCache(const FramebufferCache&) = delete;
    FramebufferCache& operator=(const FramebufferCache&) = delete;

    // The framebuffer of `desc`, made with `device` on first use; stamped with `frame`.
    gpu::IFramebuffer* get(gpu::IDevice* device, const gpu::FramebufferDesc& desc, std::uint64_t frame);
    // The same by key: `describe` gives the description when the entry must be made.
    gpu::IFramebuffer* get(gpu::IDevice* device, const FramebufferKey& key,
                           FunctionRef<gpu::FramebufferDesc()> describe, std::uint64_t frame);
    // The same, trying `hints` first and remembering the entry in them.
    gpu::IFramebuffer* get(gpu::IDevice* device, const FramebufferKey& key,
                           FunctionRef<gpu::FramebufferDesc()> describe, std::uint64_t frame, Hints& hints);
    // The same, giving the entry: a caller may keep it, and stamp its lastUsed
    // instead of asking again, while generation() is unchanged.
    Entry& find(gpu::IDevice* device, const FramebufferKey& key, FunctionRef<gpu::FramebufferDesc()> describe,
                std::uint64_t frame, Hints& hints);
    // Once per frame, before the frame's get calls: drops every entry last used more
    // than kFramebufferIdleFrames frames before `frame`.
    void prune(std::uint64_t frame);
    void clear();

    std::size_t size() const { return entries_.size(); }
    // Renewed whenever entries are dropped; unique among all caches of the process.
    std::uint64_t generation() const { return generation_; }

private:
    Entry& entry(gpu::IDevice* device, const FramebufferKey& key, FunctionRef<gpu::FramebufferDesc()> describe);

    std::unordered_map<FramebufferKey, Entry, FramebufferKeyHash> entries_;
    // Renewed whenever entries are dropped, unique among all caches of the process:
    // a hint of another generation is void.
    std::uint64_t generation_;
};

} // namespace orvane::render
