#pragma once

// The index bookkeeping of the bindless texture table (of each of its ranges in
// the fallback mode), apart from any device: indices are handed out last released
// first, then never-used ones in order, up to the capacity. Not thread-safe (the
// table locks around it). Exported for its tests only; not part of the renderer's
// interface.

#include <cstdint>
#include <vector>

#include <orvane/frame/Export.h>

namespace orvane::render {

class ORVANE_FRAME_API BindlessSlots {
public:
    explicit BindlessSlots(std::uint32_t capacity);

    // Throws rhi::VulkanError "bindless texture table is full" (VK_ERROR_OUT_OF_POOL_MEMORY)
    // when every index is live, changing nothing.
    std::uint32_t acquire();
    // False, changing nothing, for the invalid index, an index never handed out and
    // one already released (which would otherwise be handed out twice).
    bool release(std::uint32_t index);
    bool isLive(std::uint32_t index) const { return index < live_.size() && live_[index]; }
    std::uint32_t capacity() const { return static_cast<std::uint32_t>(live_.size()); }

private:
    std::vector<bool> live_;
    std::vector<std::uint32_t> free_;
    std::uint32_t next_ = 0; // the lowest index never handed out
};

#include <orvane/frame/Export.h>
} // namespace orvane::render
