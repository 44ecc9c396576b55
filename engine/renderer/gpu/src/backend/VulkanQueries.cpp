/*
 * Hands out slots of one timestamp query pool and ties each slot to the life of a timer query. A
 * slot leaves the free list through take, belongs to a TimerQuery, and goes back in that object's
 * destructor. The query holds a counted reference to the pool, so the pool outlives the slots in
 * use.
 */
#include "VulkanQueries.h"

namespace orvane::gpu::vulkan {
namespace {

vk::QueryPool createPool(Context& context, std::uint32_t capacity)
{
    // Slot s owns queries 2s and 2s + 1, so slot 3 uses 6 and 7.
    const vk::QueryPoolCreateInfo info({}, vk::QueryType::eTimestamp, capacity * 2);
    vk::QueryPool pool;
    check(context.device.createQueryPool(&info, nullptr, &pool), "createQueryPool(&info, nullptr, &pool)");
    context.setName(pool, "TimerQueries");
    return pool;
}

} // namespace

TimerQueryPool::TimerQueryPool(Context& deviceContext, std::uint32_t capacity)
    : context(deviceContext),
      pool(createPool(deviceContext, capacity))
{
    // Lowest slots first.
    for (std::uint32_t slot = capacity; slot > 0; --slot) {
        // take pops from the back: capacity 3 stores 2, 1, 0 and hands out 0 first.
        free_.push_back(slot - 1);
    }
}

TimerQueryPool::~TimerQueryPool()
{
    context.device.destroyQueryPool(pool);
}

std::optional<std::uint32_t> TimerQueryPool::take()
{
    std::lock_guard lock(mutex_);
    if (free_.empty()) {
        return std::nullopt;
    }
    const std::uint32_t slot = free_.back();
    free_.pop_back();
    return slot;
}

void TimerQueryPool::giveBack(std::uint32_t slot)
{
    std::lock_guard lock(mutex_);
    free_.push_back(slot);
}

void TimerQueryPool::hostReset(std::uint32_t slot)
{
    context.device.resetQueryPool(pool, slot * 2, 2);
}

TimerQuery::TimerQuery(Context& context, TimerQueryPool& queryPool, std::uint32_t querySlot)
    : DeviceObject(context),
      pool(&queryPool),
      slot(querySlot)
{
    // A reused slot still holds old timestamps, and Vulkan wants a query reset before it is
    // written again.
    if (context.hostQueryReset) {
        pool->hostReset(slot);
    }
}

TimerQuery::~TimerQuery()
{
    pool->giveBack(slot);
}

} // namespace orvane::gpu::vulkan
