#pragma once

// A growable GPU buffer the CPU writes every frame (frame constants, object records,
// lights, vertex streams), and the copy of bytes into a mapped buffer. A buffer
// never shrinks: constant buffers grow to exactly the size asked for, the others in
// powers of two from 64 KiB, and growing replaces the buffer object (so whoever
// caches a binding of it must compare the pointer). The buffer keeps its initial
// state (vertex-buffer, constant-buffer or shader-resource read), so every command
// list finds it there.
//
// Mapping waits until the GPU no longer uses the buffer: the frame driver writes a
// frame slot's buffers only after that slot's previous frame has completed.
//
// Failures throw rhi::VulkanError: "could not create " + name
// (VK_ERROR_OUT_OF_DEVICE_MEMORY; the old buffer is already released, `buffer` is
// null and `capacity` unchanged) and "could not map a frame buffer"
// (VK_ERROR_MEMORY_MAP_FAILED). Not thread-safe: one writer per buffer.

#include <cstddef>
#include <cstdint>
#include <span>

#include <orvane/frame/Export.h>
#include <orvane/gpu/Buffer.h>
#include <orvane/gpu/Fwd.h>

namespace orvane::render {

// The smallest buffer of a kind other than Constant.
inline constexpr std::uint64_t kDynamicBufferMinBytes = 64 * 1024;

struct ORVANE_FRAME_API DynamicBuffer {
    enum class Kind : std::uint8_t {
        Structured = 0, // a structured buffer read by shaders
        Vertex = 1,
        Constant = 2,
    };

    // Makes sure the buffer holds at least max(bytes, stride) bytes, copies the bytes
    // to its start and returns it. `stride` is the element size of a structured buffer
    // and for every kind the minimum size, so an empty write still yields a buffer.
    gpu::IBuffer* write(gpu::IDevice* device, std::span<const std::byte> bytes, Kind kind, std::uint32_t stride,
                        const char* name);

    gpu::BufferHandle buffer; // null until the first write
    std::uint64_t capacity = 0; // bytes of the current buffer
};

// Copies `bytes` to the start of a CPU-writable buffer; nothing for an empty span.
// Throws std::out_of_range, writing nothing, when the bytes do not fit the buffer.
ORVANE_FRAME_API void writeMapped(gpu::IDevice* device, gpu::IBuffer* buffer, std::span<const std::byte> bytes);

} // namespace orvane::render
