#pragma once

// The upload memory of one command list: host-visible chunks that writeBuffer and
// writeTexture copy into before the GPU copies onwards. Writes share chunks of the
// list's chunk size; a write larger than that gets a chunk of its own. Chunks go
// back to the list's pool when their submission completes and are reused from
// there; a chunk left unused for kMaxIdleRecordings recordings is released. Used by
// the thread recording the list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <vulkan/vulkan.hpp>

#include "VulkanContext.h"
#include "VulkanMemory.h"

namespace orvane::gpu::vulkan {

class Queue;

class UploadChunk final : public RefCounted<IResource> {
public:
    UploadChunk(const Context& context, vk::Buffer buffer, const Allocation& allocation, std::uint64_t size);
    ~UploadChunk() override;

    const Context& context;
    const vk::Buffer buffer;
    const Allocation allocation;
    const std::uint64_t size;
    std::uint64_t used = 0;
    std::uint64_t submission = 0; // the last submission that read it; 0: none pending
    std::uint32_t idleRecordings = 0;
};

class UploadManager {
public:
    static constexpr std::uint32_t kMaxIdleRecordings = 64;

    UploadManager(const Context& context, Queue& queue, std::uint64_t chunkSize);

    struct Slice {
        UploadChunk* chunk = nullptr;
        std::uint64_t offset = 0;
        std::byte* data = nullptr;
    };
    // Room for `size` bytes at a multiple of `alignment`; nothing (and a reported
    // error) when memory runs out. The chunk must be kept alive by the recording.
    std::optional<Slice> allocate(std::uint64_t size, std::uint64_t alignment);

    // The recording that used the chunks was submitted as `submission`.
    void submitted(std::uint64_t submission);
    // The recording was thrown away: its chunks are free at once.
    void discard();

private:
    RefCountPtr<UploadChunk> takeChunk(std::uint64_t size);

    const Context& context_;
    Queue& queue_;
    const std::uint64_t chunkSize_;
    RefCountPtr<UploadChunk> current_;
    std::vector<RefCountPtr<UploadChunk>> recording_;
    std::vector<RefCountPtr<UploadChunk>> pool_;
};

} // namespace orvane::gpu::vulkan
