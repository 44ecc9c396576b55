#pragma once

// Event and timer queries of the Vulkan implementation. An event query remembers a
// submission number of the queue's timeline; a timer query owns two timestamps of
// the device's query pool.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <vulkan/vulkan.hpp>

#include <orvane/gpu/Query.h>

#include "VulkanContext.h"

namespace orvane::gpu::vulkan {

class EventQuery final : public DeviceObject<IEventQuery> {
public:
    explicit EventQuery(Context& context) : DeviceObject(context) {}

    std::atomic<std::uint64_t> submission{0}; // 0: never set or reset
};

// Two timestamps (begin, end) per timer query, handed out from a free list.
class TimerQueryPool final : public RefCounted<IResource> {
public:
    // Throws VulkanError when the pool cannot be created.
    TimerQueryPool(Context& context, std::uint32_t capacity);
    ~TimerQueryPool() override;

    std::optional<std::uint32_t> take();
    void giveBack(std::uint32_t slot);
    // Resets both timestamps of the slot from the CPU; only with host query reset.
    void hostReset(std::uint32_t slot);

    Context& context;
    const vk::QueryPool pool;

private:
    std::mutex mutex_;
    std::vector<std::uint32_t> free_;
};

class TimerQuery final : public DeviceObject<ITimerQuery> {
public:
    TimerQuery(Context& context, TimerQueryPool& pool, std::uint32_t slot);
    ~TimerQuery() override;

    std::uint32_t beginIndex() const { return slot * 2; }
    std::uint32_t endIndex() const { return slot * 2 + 1; }

    const RefCountPtr<TimerQueryPool> pool;
    const std::uint32_t slot;
    std::atomic<std::uint64_t> submission{0}; // of the list that ended it; 0: not ended
    std::mutex mutex; // guards the result below
    std::optional<float> seconds;
};

} // namespace orvane::gpu::vulkan
