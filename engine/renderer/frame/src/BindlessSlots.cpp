/*
 * Tracks which table indices are live, recycling released ones through a stack.
 */
#include "BindlessSlots.h"

#include <orvane/rhi/VulkanError.h>

namespace orvane::render {

BindlessSlots::BindlessSlots(std::uint32_t capacity) : live_(capacity, false) {}

std::uint32_t BindlessSlots::acquire()
{
    std::uint32_t index = 0;
    if (!free_.empty()) {
        // With capacity 3, acquiring 0 and 1 then releasing 0 makes the next calls give 0, 2, then
        // throw.
        index = free_.back();
        free_.pop_back();
    } else if (next_ < capacity()) {
        index = next_++;
    } else {
        throw rhi::VulkanError("bindless texture table is full", VK_ERROR_OUT_OF_POOL_MEMORY);
    }
    live_[index] = true;
    return index;
}

bool BindlessSlots::release(std::uint32_t index)
{
    // Keeps duplicates out of free_.
    if (!isLive(index)) {
        return false;
    }
    live_[index] = false;
    free_.push_back(index);
    return true;
}

} // namespace orvane::render
