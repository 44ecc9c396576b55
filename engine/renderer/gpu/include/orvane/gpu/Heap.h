#pragma once

// Heaps: blocks of device memory that virtual buffers are placed into
// (IDevice::createHeap, getBufferMemoryRequirements, bindBufferMemory), so many
// small buffers share one allocation. A heap lives while a buffer placed in it or a
// handle to it does. Descriptions are plain data.

#include <cstdint>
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

class IHeap : public IResource {
public:
    virtual const HeapDesc& getDesc() const = 0;
};

using HeapHandle = RefCountPtr<IHeap>;

} // namespace orvane::gpu
