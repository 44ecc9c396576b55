#pragma once

// The resource states one command list has seen, and the barriers still to be
// recorded. Independent of Vulkan: it works on the small state records every texture
// and buffer carries and yields barriers as (resource, subresource, before, after),
// which the command list turns into Vulkan barriers. One tracker belongs to one
// command list and is used by one thread at a time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <orvane/gpu/Export.h>
#include <orvane/gpu/ResourceStates.h>
#include <orvane/gpu/Texture.h>

namespace orvane::gpu {

// What a texture tells the tracker; lives in the texture and outlives its use.
struct TextureStateExtension {
    TextureStateExtension(const TextureDesc& textureDesc, std::uint64_t native, bool undefinedUntilFirstUse)
        : desc(textureDesc),
          nativeHandle(native),
          undefinedBeforeFirstUse(undefinedUntilFirstUse)
    {
    }

    const TextureDesc& desc;
    // The graphics API's object, for turning barriers into commands.
    const std::uint64_t nativeHandle;
    // Images the layer did not create (swapchain images) hold undefined contents
    // until their first use: the first list that tracks one starts it at Unknown.
    const bool undefinedBeforeFirstUse;
    std::atomic<bool> firstUseClaimed{false};
};

// What a buffer (or a staging texture, which is a buffer) tells the tracker.
struct BufferStateExtension {
    ResourceStates initialState = ResourceStates::Unknown;
    bool keepInitialState = false;
    const std::string* debugName = nullptr;
    std::uint64_t nativeHandle = 0;
};

struct TextureBarrier {
    TextureStateExtension* texture = nullptr;
    bool entireTexture = false;
    std::uint32_t mipLevel = 0; // meaningful when not entireTexture
    std::uint32_t arraySlice = 0;
    ResourceStates before = ResourceStates::Unknown;
    ResourceStates after = ResourceStates::Unknown;
};

struct BufferBarrier {
    BufferStateExtension* buffer = nullptr;
    ResourceStates before = ResourceStates::Unknown;
    ResourceStates after = ResourceStates::Unknown;
};

// Exported for its tests only; not part of the layer's interface.
class ORVANE_GPU_API StateTracker {
public:
    // `report` receives the text of an error (a resource used with no known state).
    explicit StateTracker(std::function<void(const std::string&)> report);

    void beginTrackingTexture(TextureStateExtension& texture, TextureSubresourceSet subresources, ResourceStates state);
    void beginTrackingBuffer(BufferStateExtension& buffer, ResourceStates state);
    // Moves the subresources to `state`, adding barriers for those that were elsewhere
    // and for those that stay in a write state (unordered access, render target, depth
    // write, copy or resolve destination): a write after a write needs ordering too.
    // The caller requires a state once per use: for every draw of one rendering
    // instance into its attachments, say, it requires them once.
    void requireTexture(TextureStateExtension& texture, TextureSubresourceSet subresources, ResourceStates state);
    void requireBuffer(BufferStateExtension& buffer, ResourceStates state);

    // Unknown for what this tracker has not seen.
    ResourceStates textureState(const TextureStateExtension& texture, std::uint32_t arraySlice,
                                std::uint32_t mipLevel) const;
    ResourceStates bufferState(const BufferStateExtension& buffer) const;

    // Requires the initial state of every keep-initial-state resource seen.
    void restoreInitialStates();

    const std::vector<TextureBarrier>& textureBarriers() const { return textureBarriers_; }
    const std::vector<BufferBarrier>& bufferBarriers() const { return bufferBarriers_; }
    bool hasBarriers() const { return !textureBarriers_.empty() || !bufferBarriers_.empty(); }
    void clearBarriers();

    // Forgets everything, for the next recording.
    void reset();
    // For a recording that is thrown away: first uses this tracker claimed are given
    // back, so the next list that is actually submitted starts from undefined contents.
    void releaseFirstUseClaims();

private:
    struct TextureState {
        ResourceStates whole = ResourceStates::Unknown; // when uniform
        std::vector<ResourceStates> subresources; // mip + slice * mipLevels, when not
        bool uniform = true;
    };

    TextureState& trackTexture(TextureStateExtension& texture, bool quiet);
    ResourceStates& trackBuffer(BufferStateExtension& buffer, bool quiet);
    void addTextureBarrier(TextureBarrier barrier);
    void mergeSubresourceBarrier(TextureBarrier barrier);
    void expandEntireBarrier(TextureStateExtension* texture);

    std::function<void(const std::string&)> report_;
    std::unordered_map<TextureStateExtension*, TextureState> textures_;
    std::unordered_map<BufferStateExtension*, ResourceStates> buffers_;
    // First-seen order, so close() restores states in a stable order.
    std::vector<TextureStateExtension*> textureOrder_;
    std::vector<BufferStateExtension*> bufferOrder_;
    std::vector<TextureStateExtension*> claimedFirstUses_;
    std::vector<TextureBarrier> textureBarriers_;
    std::vector<BufferBarrier> bufferBarriers_;
};

} // namespace orvane::gpu
