#pragma once

// Heaps: blocks of device memory that virtual buffers are placed into
// (IDevice::createHeap, getBufferMemoryRequirements, bindBufferMemory), so many
// small buffers share one allocation. A heap lives while a buffer placed in it or a
// handle to it does. Descriptions are plain data. The heap does not choose offsets:
// its owner does, and learns through the release hook when a range is free again.

#include <cstdint>
#include <functional>
#include <string>

#include <orvane/gpu/RefCountPtr.h>

namespace orvane::gpu {

enum class HeapType : std::uint8_t {
    DeviceLocal,
    Upload, // host-visible, written by the CPU
    Readback, // host-visible, read by the CPU
};

struct HeapDesc {
    std::uint64_t capacity = 0;
    HeapType type = HeapType::DeviceLocal;
    std::string debugName;
};

// Size and alignment a buffer needs within a heap.
struct MemoryRequirements {
    std::uint64_t size = 0;
    std::uint64_t alignment = 0;
};

// Offset and size (the buffer's memory requirement) of a placed buffer's range.
using HeapRangeReleased = std::function<void(std::uint64_t offset, std::uint64_t size)>;

class IHeap : public IResource {
public:
    virtual const HeapDesc& getDesc() const = 0;
    // Called once for each buffer placed in this heap when that buffer is destroyed
    // (after its last use on the GPU has completed), on the thread that drops its last
    // reference; it must not throw. Replaces the hook set before; empty clears it.
    virtual void setReleaseHook(HeapRangeReleased hook) = 0;
};

using HeapHandle = RefCountPtr<IHeap>;

} // namespace orvane::gpu
