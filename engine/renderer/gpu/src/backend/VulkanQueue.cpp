/*
 * Numbers every batch sent to the GPU and uses those numbers to decide when command buffers and
 * objects can be let go. A buffer goes from acquire through recording to submit, waits in flight,
 * and returns to the ready list once collectGarbage sees its number completed. The timeline
 * semaphore carries the number of the last finished batch, and an atomic copy of it saves driver
 * calls. One mutex guards the lists and keeps submissions in number order; references are dropped
 * outside it.
 */
#include "VulkanQueue.h"

#include <limits>

#include "VulkanQueries.h"

namespace orvane::gpu::vulkan {

void TrackedCommandBuffer::retain(IResource* object)
{
    // The set makes repeated binds of one object cost a lookup instead of another reference.
    if (object != nullptr && retainedSet.insert(object).second) {
        retained.emplace_back(object);
    }
}

void TrackedCommandBuffer::markUse(IResource* object, LastUse& use)
{
    if (object != nullptr && retainedSet.insert(object).second) {
        retained.emplace_back(object);
        // The pointer is written to at submit, so it must stay valid until then; the reference
        // taken above keeps the object alive for that long.
        uses.push_back(&use);
    }
}

void TrackedCommandBuffer::endTimerQuery(TimerQuery* query)
{
    retain(query);
    timerQueries.push_back(query);
}

void TrackedCommandBuffer::clearReferences()
{
    uses.clear();
    timerQueries.clear();
    retainedSet.clear();
    // Last: releasing may destroy the objects the lists above point to.
    std::vector<RefCountPtr<IResource>> released;
    // The swap leaves the member empty before any destructor runs; the references are dropped when
    // the local vector goes out of scope.
    released.swap(retained);
}

Queue::Queue(Context& context)
    : context_(context),
      timeline_(rhi::createTimelineSemaphore(context.rhi, 0, "QueueTimeline"))
{
}

Queue::~Queue()
{
    // A lost device has nothing left to wait for; everything is destroyed either way.
    resultOf([&] { context_.device.waitIdle(); });
    // Nothing runs on the GPU any more, so the submission numbers need no check. Destroying a pool
    // also frees the command buffer allocated from it.
    for (auto& buffer : inFlight_) {
        buffer->clearReferences();
        context_.device.destroyCommandPool(buffer->pool);
    }
    for (auto& buffer : ready_) {
        context_.device.destroyCommandPool(buffer->pool);
    }
    retired_.clear();
}

std::unique_ptr<TrackedCommandBuffer> Queue::create()
{
    auto buffer = std::make_unique<TrackedCommandBuffer>();
    const vk::CommandPoolCreateInfo poolInfo({}, context_.rhi.graphicsFamily());
    check(context_.device.createCommandPool(&poolInfo, nullptr, &buffer->pool),
          "createCommandPool(&poolInfo, nullptr, &buffer->pool)");
    const vk::CommandBufferAllocateInfo allocateInfo(buffer->pool, vk::CommandBufferLevel::ePrimary, 1);
    const vk::Result result = context_.device.allocateCommandBuffers(&allocateInfo, &buffer->commandBuffer);
    // The pool is a plain handle that no destructor frees, so it has to be destroyed before check
    // throws.
    if (result != vk::Result::eSuccess) {
        context_.device.destroyCommandPool(buffer->pool);
        check(result, "allocateCommandBuffers(&allocateInfo, &buffer->commandBuffer)");
    }
    return buffer;
}

std::unique_ptr<TrackedCommandBuffer> Queue::acquire()
{
    {
        // The lock covers only the ready list; creating a new pool happens without it, so other
        // threads are not held up by the driver.
        std::lock_guard lock(mutex_);
        if (!ready_.empty()) {
            auto buffer = std::move(ready_.back());
            ready_.pop_back();
            return buffer;
        }
    }
    return create();
}

void Queue::recycle(std::unique_ptr<TrackedCommandBuffer> buffer)
{
    // The caller must not hold the mutex, which is locked again below, and the GPU must be done
    // with the buffer, since Vulkan forbids resetting a pool whose commands are pending.
    buffer->clearReferences();
    buffer->submission = 0;
    const vk::Result result = resultOf([&] { context_.device.resetCommandPool(buffer->pool); });
    if (result != vk::Result::eSuccess) {
        context_.warning("a command pool could not be reset ({}); it is replaced", resultName(result));
        // The wrapper is dropped with its pool, and a later acquire creates a new one when the
        // ready list is empty.
        context_.device.destroyCommandPool(buffer->pool);
        return;
    }
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(buffer));
}

void Queue::discard(std::unique_ptr<TrackedCommandBuffer> buffer)
{
    if (buffer) {
        recycle(std::move(buffer));
    }
}

void Queue::addWait(vk::Semaphore semaphore, std::uint64_t value)
{
    std::lock_guard lock(mutex_);
    waits_.emplace_back(semaphore, value, vk::PipelineStageFlagBits2::eAllCommands);
}

void Queue::addSignal(vk::Semaphore semaphore, std::uint64_t value)
{
    std::lock_guard lock(mutex_);
    signals_.emplace_back(semaphore, value, vk::PipelineStageFlagBits2::eAllCommands);
}

std::uint64_t Queue::submit(std::vector<std::unique_ptr<TrackedCommandBuffer>> buffers)
{
    // Held across the driver call: a timeline semaphore must be signalled with rising values, so
    // numbers have to reach the queue in the order they are given out.
    std::unique_lock lock(mutex_);
    // The first batch gets 1, which leaves 0 free to mean never submitted.
    const std::uint64_t number = lastSubmitted_.load() + 1;
    std::vector<vk::CommandBufferSubmitInfo> commandBuffers;
    for (const auto& buffer : buffers) {
        commandBuffers.emplace_back(buffer->commandBuffer);
    }
    // A copy, so that the batch's own timeline signal never enters the pending list, even when the
    // submission throws.
    std::vector<vk::SemaphoreSubmitInfo> signals = signals_;
    signals.emplace_back(vk::Semaphore(timeline_.get()), number, vk::PipelineStageFlagBits2::eAllCommands);
    const vk::SubmitInfo2 info({}, waits_, commandBuffers, signals);
    try {
        context_.rhi.submit(static_cast<const VkSubmitInfo2&>(info), VK_NULL_HANDLE);
    } catch (...) {
        // recycle locks the same non-recursive mutex, so keeping it here would deadlock.
        lock.unlock();
        for (auto& buffer : buffers) {
            recycle(std::move(buffer));
        }
        throw;
    }
    // Reached only on success; after a failure the pending waits and signals stay queued for the
    // next submit.
    waits_.clear();
    signals_.clear();
    lastSubmitted_.store(number, std::memory_order_release);
    for (auto& buffer : buffers) {
        buffer->submission = number;
        for (LastUse* use : buffer->uses) {
            use->submission.store(number, std::memory_order_release);
        }
        for (TimerQuery* query : buffer->timerQueries) {
            query->submission.store(number, std::memory_order_release);
        }
        // Appended in number order under the lock, so the oldest submission is at the front, as
        // collectGarbage expects.
        inFlight_.push_back(std::move(buffer));
    }
    return number;
}

std::uint64_t Queue::completed()
{
    // The counter only grows; skip the driver call when everything submitted is done.
    const std::uint64_t known = lastCompleted_.load(std::memory_order_acquire);
    if (known == lastSubmitted_.load(std::memory_order_acquire)) {
        return known;
    }
    std::uint64_t value = 0;
    check(context_.device.getSemaphoreCounterValue(vk::Semaphore(timeline_.get()), &value),
          "getSemaphoreCounterValue(timeline, &value)");
    // Raises the cached number but never lowers it. If this thread read 7 while another has stored
    // 9, the failed exchange loads 9 into previous and the loop ends.
    std::uint64_t previous = known;
    while (previous < value && !lastCompleted_.compare_exchange_weak(previous, value)) {
    }
    return value;
}

void Queue::waitFor(std::uint64_t number)
{
    // The number should come from a submission already made, because the wait below has no time
    // limit.
    if (number == 0 || completed() >= number) {
        return;
    }
    const vk::Semaphore semaphore(timeline_.get());
    const vk::SemaphoreWaitInfo info({}, semaphore, number);
    check(context_.device.waitSemaphores(&info, std::numeric_limits<std::uint64_t>::max()),
          "waitSemaphores(&info, UINT64_MAX)");
    std::uint64_t previous = lastCompleted_.load();
    while (previous < number && !lastCompleted_.compare_exchange_weak(previous, number)) {
    }
}

void Queue::retire(RefCountPtr<IResource> object)
{
    if (object) {
        std::lock_guard lock(mutex_);
        // Tagged with the last number under the lock, so entries stay sorted. An object retired
        // after submission 5 is released once 5 has completed, without waiting for 6.
        retired_.emplace_back(lastSubmitted_.load(std::memory_order_acquire), std::move(object));
    }
}

void Queue::collectGarbage()
{
    const std::uint64_t done = completed();
    std::vector<std::unique_ptr<TrackedCommandBuffer>> finished;
    std::vector<RefCountPtr<IResource>> released;
    {
        std::lock_guard lock(mutex_);
        // Both lists are sorted by number, so the first unfinished entry ends the search. With 3,
        // 4 and 6 in flight and 4 done, two buffers are taken.
        while (!inFlight_.empty() && inFlight_.front()->submission <= done) {
            finished.push_back(std::move(inFlight_.front()));
            inFlight_.pop_front();
        }
        while (!retired_.empty() && retired_.front().first <= done) {
            released.push_back(std::move(retired_.front().second));
            retired_.pop_front();
        }
    }
    released.clear();
    // Outside the lock: releasing references destroys objects.
    for (auto& buffer : finished) {
        recycle(std::move(buffer));
    }
}

} // namespace orvane::gpu::vulkan
