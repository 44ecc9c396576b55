#pragma once

// Buffers and heaps of the Vulkan implementation. A buffer owns its memory unless it
// is virtual, in which case it is placed in a heap and keeps the heap alive.

#include <atomic>
#include <cstdint>
#include <mutex>

#include <vulkan/vulkan.hpp>

#include <orvane/gpu/Buffer.h>
#include <orvane/gpu/Heap.h>

#include "../StateTracker.h"
#include "VulkanContext.h"
#include "VulkanMemory.h"

namespace orvane::gpu::vulkan {

class Heap final : public DeviceObject<IHeap> {
public:
    Heap(Context& context, const HeapDesc& desc, const Allocation& allocation);
    ~Heap() override;

    const HeapDesc& getDesc() const override { return desc; }
    void setReleaseHook(HeapRangeReleased hook) override;
    // Tells the hook that a placed buffer's range is free.
    void rangeReleased(std::uint64_t offset, std::uint64_t size) noexcept;

    const HeapDesc desc;
    const Allocation allocation;

private:
    std::mutex hookMutex_;
    HeapRangeReleased releaseHook_;
};

class Buffer final : public DeviceObject<IBuffer> {
public:
    Buffer(Context& context, const BufferDesc& desc, vk::Buffer buffer, const Allocation& allocation);
    ~Buffer() override;

    const BufferDesc& getDesc() const override { return desc; }
    // False for a virtual buffer not yet bound to a heap.
    bool hasMemory() const { return bound_.load(std::memory_order_acquire); }
    std::byte* mapped() const { return mapped_; }
    // Places a virtual buffer; false (with a reported reason) when it cannot go there.
    bool bind(Heap& heap, std::uint64_t offset);

    const BufferDesc desc;
    const vk::Buffer buffer;
    const vk::MemoryRequirements requirements;
    BufferStateExtension state;
    LastUse lastUse;

private:
    const Allocation allocation_;
    RefCountPtr<Heap> heap_;
    std::uint64_t heapOffset_ = 0;
    std::byte* mapped_ = nullptr;
    std::atomic<bool> bound_{false};
};

// Null (and a reported error) for a description the device cannot create.
RefCountPtr<Buffer> createBuffer(Context& context, const BufferDesc& desc);
RefCountPtr<Heap> createHeap(Context& context, const HeapDesc& desc);

} // namespace orvane::gpu::vulkan
