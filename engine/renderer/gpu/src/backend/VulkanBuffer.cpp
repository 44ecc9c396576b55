/*
 * Creates buffers and the heaps they can be placed in, and ties both to device memory. An ordinary
 * buffer gets memory of its own in createBuffer; a virtual one has none until bind() puts it at an
 * offset of a heap. A heap is sized and typed for any buffer usage up front, so bind() only has to
 * check access, alignment, range and memory type. When a placed buffer is destroyed it reports its
 * range to the heap, which passes it on to the release hook.
 */
#include "VulkanBuffer.h"

#include <string>
#include <utility>

namespace orvane::gpu::vulkan {
namespace {

vk::BufferUsageFlags usageFor(const BufferDesc& desc)
{
    using U = vk::BufferUsageFlagBits;
    vk::BufferUsageFlags usage = U::eTransferSrc | U::eTransferDst;
    if (desc.isVertexBuffer) {
        usage |= U::eVertexBuffer;
    }
    if (desc.isIndexBuffer) {
        usage |= U::eIndexBuffer;
    }
    if (desc.isConstantBuffer) {
        usage |= U::eUniformBuffer;
    }
    if (desc.isDrawIndirectArgs) {
        usage |= U::eIndirectBuffer;
    }
    // DescriptorWrites::add accepts structured buffers by this same condition, so keep the two
    // alike.
    if (desc.structStride != 0 || desc.canHaveRawViews || desc.canHaveUAVs) {
        usage |= U::eStorageBuffer;
    }
    if (desc.canHaveTypedViews) {
        usage |= U::eUniformTexelBuffer;
        if (desc.canHaveUAVs) {
            usage |= U::eStorageTexelBuffer;
        }
    }
    return usage;
}

// Every usage a buffer of the layer can have: a heap must take any buffer.
vk::BufferUsageFlags anyBufferUsage()
{
    // These flags reach every branch of usageFor; the storage branch needs no stride because
    // canHaveUAVs already opens it. A usage added there must be switched on here too, or a heap
    // might get a memory type that such buffers cannot use.
    BufferDesc all;
    all.isVertexBuffer = all.isIndexBuffer = all.isConstantBuffer = all.isDrawIndirectArgs = true;
    all.canHaveUAVs = all.canHaveTypedViews = true;
    return usageFor(all);
}

CpuAccessMode accessOf(HeapType type)
{
    switch (type) {
    case HeapType::Upload:
        return CpuAccessMode::Write;
    case HeapType::Readback:
        return CpuAccessMode::Read;
    case HeapType::DeviceLocal:
        break;
    }
    return CpuAccessMode::NoAccess;
}

} // namespace

Heap::Heap(Context& context, const HeapDesc& heapDesc, const Allocation& heapAllocation)
    : DeviceObject(context),
      desc(heapDesc),
      allocation(heapAllocation)
{
}

Heap::~Heap()
{
    freeMemory(context_, allocation);
}

// An empty hook turns the reports off. Since calls run under the same lock, the former hook is no
// longer running once this returns.
void Heap::setReleaseHook(HeapRangeReleased hook)
{
    const std::lock_guard lock(hookMutex_);
    releaseHook_ = std::move(hook);
}

// Runs the hook with hookMutex_ held, so the hook must not call setReleaseHook on this heap. It
// must not throw either: this is reached from ~Buffer, and noexcept would end the program.
void Heap::rangeReleased(std::uint64_t offset, std::uint64_t size) noexcept
{
    const std::lock_guard lock(hookMutex_);
    if (releaseHook_) {
        releaseHook_(offset, size);
    }
}

// state keeps a pointer to the name, so it is given the member desc and not the parameter, which
// may be gone after construction. bound_ starts out true for ordinary buffers, whose memory
// createBuffer has already bound.
Buffer::Buffer(Context& context, const BufferDesc& bufferDesc, vk::Buffer vkBuffer, const Allocation& allocation)
    : DeviceObject(context),
      desc(bufferDesc),
      buffer(vkBuffer),
      requirements(context.device.getBufferMemoryRequirements(vkBuffer)),
      state{bufferDesc.initialState, bufferDesc.keepInitialState, &desc.debugName,
            reinterpret_cast<std::uint64_t>(static_cast<VkBuffer>(vkBuffer))},
      allocation_(allocation),
      mapped_(allocation.mapped),
      bound_(!bufferDesc.isVirtual)
{
}

// The buffer goes before its memory, and the range is reported last, because the hook may hand it
// out again at once.
Buffer::~Buffer()
{
    context_.device.destroyBuffer(buffer);
    freeMemory(context_, allocation_);
    if (heap_) {
        heap_->rangeReleased(heapOffset_, requirements.size);
    }
}

bool Buffer::bind(Heap& heap, std::uint64_t offset)
{
    const auto refuse = [&](const std::string& reason) {
        context_.error("cannot place buffer '{}' in heap '{}': {}", desc.debugName, heap.desc.debugName, reason);
        return false;
    };
    if (!desc.isVirtual) {
        return refuse("it is not virtual");
    }
    if (accessOf(heap.desc.type) != desc.cpuAccess) {
        return refuse("the heap's CPU access differs from the buffer's");
    }
    if (requirements.alignment != 0 && offset % requirements.alignment != 0) {
        return refuse("offset " + std::to_string(offset) + " is not a multiple of " +
                      std::to_string(requirements.alignment));
    }
    // Subtracting after the offset check avoids an overflow in offset + size. In a heap of 1024
    // bytes, offset 768 leaves 256, so a buffer that requires 300 is refused.
    if (offset > heap.desc.capacity || requirements.size > heap.desc.capacity - offset) {
        return refuse(std::to_string(requirements.size) + " bytes at offset " + std::to_string(offset) +
                      " do not fit in " + std::to_string(heap.desc.capacity));
    }
    // Bit i of memoryTypeBits stands for memory type i: a heap of type 3 needs the bit with value
    // 8.
    if ((requirements.memoryTypeBits & (1u << heap.allocation.memoryType)) == 0) {
        return refuse("the heap's memory type does not suit the buffer");
    }
    // Vulkan allows a buffer to be bound to memory only once. The exchange lets one of several
    // competing threads through, and coming after the checks above it leaves a refused buffer free
    // to be placed elsewhere.
    if (bound_.exchange(true, std::memory_order_acq_rel)) {
        return refuse("it is already placed");
    }
    const vk::Result result =
        resultOf([&] { context_.device.bindBufferMemory(buffer, heap.allocation.memory, offset); });
    if (result != vk::Result::eSuccess) {
        bound_.store(false);
        return refuse(std::string(resultName(result)));
    }
    // Set only after a successful bind, so ~Buffer does not report a range the buffer never held.
    heap_ = &heap;
    heapOffset_ = offset;
    if (heap.allocation.mapped != nullptr) {
        mapped_ = heap.allocation.mapped + offset;
    }
    return true;
}

RefCountPtr<Buffer> createBuffer(Context& context, const BufferDesc& desc)
{
    if (desc.byteSize == 0) {
        context.error("could not create buffer '{}': its size is 0", desc.debugName);
        return nullptr;
    }
    const vk::BufferCreateInfo info({}, desc.byteSize, usageFor(desc));
    vk::Buffer buffer;
    const vk::Result result = context.device.createBuffer(&info, nullptr, &buffer);
    if (result != vk::Result::eSuccess) {
        context.error("could not create buffer '{}': {}", desc.debugName, resultName(result));
        return nullptr;
    }
    Allocation allocation;
    if (!desc.isVirtual) {
        allocation = allocateMemory(context, context.device.getBufferMemoryRequirements(buffer), desc.cpuAccess,
                                    "buffer '" + desc.debugName + "'");
        // Binding is tried only with memory in hand. The cleanup below serves both failures, so
        // freeMemory may be given an empty allocation.
        const bool bound = allocation.memory && resultOf([&] {
                                                    context.device.bindBufferMemory(buffer, allocation.memory, 0);
                                                }) == vk::Result::eSuccess;
        if (!bound) {
            if (allocation.memory) {
                context.error("could not bind the memory of buffer '{}'", desc.debugName);
            }
            context.device.destroyBuffer(buffer);
            freeMemory(context, allocation);
            return nullptr;
        }
    }
    context.setName(buffer, desc.debugName);
    return makeObject<Buffer>(context, desc, buffer, allocation);
}

RefCountPtr<Heap> createHeap(Context& context, const HeapDesc& desc)
{
    if (desc.capacity == 0) {
        context.error("could not create heap '{}': its capacity is 0", desc.debugName);
        return nullptr;
    }
    // The probe is only a description: Vulkan answers from it without a buffer being created.
    const vk::BufferCreateInfo probe({}, desc.capacity, anyBufferUsage());
    vk::MemoryRequirements requirements =
        context.device.getBufferMemoryRequirements(vk::DeviceBufferMemoryRequirements(&probe)).memoryRequirements;
    // The driver may round the size up. Going back to the requested capacity makes the requested
    // size match the limit that bind() checks against, while alignment and memory types stay as
    // the driver gave them.
    requirements.size = desc.capacity;
    const Allocation allocation =
        allocateMemory(context, requirements, accessOf(desc.type), "heap '" + desc.debugName + "'");
    if (!allocation.memory) {
        return nullptr;
    }
    context.setName(allocation.memory, desc.debugName);
    return makeObject<Heap>(context, desc, allocation);
}

} // namespace orvane::gpu::vulkan
