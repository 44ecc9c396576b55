/*
 * Keeps a CPU-writable buffer that is refilled with new bytes and replaced by a larger one when
 * they no longer fit. DynamicBuffer::write settles the size, creates the buffer if needed and
 * passes the bytes to writeMapped, which checks the size, maps, copies and unmaps.
 */
#include <orvane/frame/DynamicBuffer.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include <orvane/gpu/Device.h>
#include <orvane/rhi/VulkanError.h>

namespace orvane::render {
namespace {

gpu::BufferDesc describe(std::uint64_t capacity, DynamicBuffer::Kind kind, std::uint32_t stride, const char* name)
{
    gpu::BufferDesc desc;
    desc.byteSize = capacity;
    // The stride reaches the description for structured buffers alone; for the other kinds it just
    // sets a minimum size in write().
    desc.structStride = kind == DynamicBuffer::Kind::Structured ? stride : 0;
    desc.debugName = name;
    desc.isVertexBuffer = kind == DynamicBuffer::Kind::Vertex;
    desc.isConstantBuffer = kind == DynamicBuffer::Kind::Constant;
    switch (kind) {
    case DynamicBuffer::Kind::Vertex:
        desc.initialState = gpu::ResourceStates::VertexBuffer;
        break;
    case DynamicBuffer::Kind::Constant:
        desc.initialState = gpu::ResourceStates::ConstantBuffer;
        break;
    case DynamicBuffer::Kind::Structured:
        desc.initialState = gpu::ResourceStates::ShaderResource;
        break;
    }
    desc.keepInitialState = true;
    desc.cpuAccess = gpu::CpuAccessMode::Write;
    return desc;
}

} // namespace

void writeMapped(gpu::IDevice* device, gpu::IBuffer* buffer, std::span<const std::byte> bytes)
{
    if (bytes.empty()) {
        return;
    }
    const gpu::BufferDesc& desc = buffer->getDesc();
    if (bytes.size() > desc.byteSize) {
        throw std::out_of_range(fmt::format("{} bytes do not fit frame buffer '{}' of {} bytes", bytes.size(),
                                            desc.debugName, desc.byteSize));
    }
    void* mapped = device->mapBuffer(buffer, gpu::CpuAccessMode::Write);
    if (mapped == nullptr) {
        throw rhi::VulkanError("could not map a frame buffer", VK_ERROR_MEMORY_MAP_FAILED);
    }
    std::memcpy(mapped, bytes.data(), bytes.size());
    device->unmapBuffer(buffer);
}

// The returned pointer holds until a later write has to grow the buffer, so take it anew after
// each write.
gpu::IBuffer* DynamicBuffer::write(gpu::IDevice* device, std::span<const std::byte> bytes, Kind kind,
                                   std::uint32_t stride, const char* name)
{
    // Empty data still asks for one stride, so there is a buffer to bind even with no elements.
    const std::uint64_t needed = std::max<std::uint64_t>(bytes.size(), stride);
    if (!buffer || capacity < needed) {
        // A constant buffer is made exactly as large as needed. The others start at the minimum
        // and double: from 100000 bytes, a need of 250000 gives 400000.
        std::uint64_t grown = std::max(capacity, kind == Kind::Constant ? needed : kDynamicBufferMinBytes);
        while (grown < needed) {
            grown *= 2;
        }
        // The old buffer goes first, so its memory can serve the new one.
        buffer.reset();
        buffer = device->createBuffer(describe(grown, kind, stride, name));
        if (!buffer) {
            throw rhi::VulkanError(std::string("could not create ") + name, VK_ERROR_OUT_OF_DEVICE_MEMORY);
        }
        // Set after creation has succeeded. If creation throws, the buffer is null and the next
        // write tries again.
        capacity = grown;
    }
    writeMapped(device, buffer, bytes);
    return buffer;
}

} // namespace orvane::render
