#pragma once

// The device's one queue: submission numbers on a timeline semaphore, the command
// buffers in flight with everything their recordings hold, and the pool of command
// buffers ready for reuse. All functions are thread-safe.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <vulkan/vulkan.hpp>

#include <orvane/rhi/SyncObjects.h>

#include "VulkanContext.h"

namespace orvane::gpu::vulkan {

class TimerQuery;

// One command buffer with its own pool (so lists record on several threads without
// sharing a pool) and what its recording must keep alive until it has run.
struct TrackedCommandBuffer {
    vk::CommandPool pool;
    vk::CommandBuffer commandBuffer;
    std::uint64_t submission = 0;

    // Keeps `object` alive until the submission completes; once per object.
    void retain(IResource* object);
    // Marks a mappable resource as used by this submission.
    void markUse(IResource* object, LastUse& use);
    void endTimerQuery(TimerQuery* query);
    // Drops every reference and mark; the objects may be destroyed here.
    void clearReferences();

    std::vector<RefCountPtr<IResource>> retained;
    std::unordered_set<IResource*> retainedSet;
    std::vector<LastUse*> uses;
    std::vector<TimerQuery*> timerQueries;
};

class Queue {
public:
    // Throws VulkanError when the timeline semaphore cannot be created.
    explicit Queue(Context& context);
    // Waits for the GPU and destroys every command buffer.
    ~Queue();

    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    // A command buffer ready for recording (not yet begun): a recycled one or a new one.
    std::unique_ptr<TrackedCommandBuffer> acquire();
    // Takes back a command buffer that will not be submitted.
    void discard(std::unique_ptr<TrackedCommandBuffer> buffer);

    // Submits the buffers (ended) in one batch with the pending semaphore operations
    // and returns the batch's number. The buffers are in flight afterwards. Throws
    // the device layer's errors when the submission fails.
    std::uint64_t submit(std::vector<std::unique_ptr<TrackedCommandBuffer>> buffers);
    void addWait(vk::Semaphore semaphore, std::uint64_t value);
    void addSignal(vk::Semaphore semaphore, std::uint64_t value);

    std::uint64_t lastSubmitted() const { return lastSubmitted_.load(std::memory_order_acquire); }
    // The highest submission number the GPU has finished.
    std::uint64_t completed();
    // Waits until submission `number` has finished (returns at once for 0).
    void waitFor(std::uint64_t number);

    // Keeps `object` alive until everything submitted so far has completed: for
    // what a running submission may still read though no recording holds it.
    void retire(RefCountPtr<IResource> object);

    // Releases what completed submissions hold and makes their command buffers reusable.
    void collectGarbage();

private:
    std::unique_ptr<TrackedCommandBuffer> create();
    void recycle(std::unique_ptr<TrackedCommandBuffer> buffer);

    Context& context_;
    rhi::SemaphoreHandle timeline_;
    std::atomic<std::uint64_t> lastSubmitted_{0};
    std::atomic<std::uint64_t> lastCompleted_{0};

    std::mutex mutex_; // guards everything below; submissions happen under it, in order
    std::deque<std::unique_ptr<TrackedCommandBuffer>> inFlight_;
    std::vector<std::unique_ptr<TrackedCommandBuffer>> ready_;
    std::vector<vk::SemaphoreSubmitInfo> waits_;
    std::vector<vk::SemaphoreSubmitInfo> signals_;
    std::deque<std::pair<std::uint64_t, RefCountPtr<IResource>>> retired_; // by submission
};

} // namespace orvane::gpu::vulkan
