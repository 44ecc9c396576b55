/*
 * Sub-allocates transfer-source memory for a recording and recycles it once the queue has finished
 * with it. A chunk moves from the pool through takeChunk into the recording list, and returns to
 * the pool through submitted or discard, so one of these two has to follow a recording before its
 * chunks can be reused. Submitted chunks enter the pool while the GPU may still be reading them;
 * the submission number stored on them is what holds them back.
 */
#include "VulkanUploadManager.h"

#include <algorithm>

#include <orvane/core/MathUtils.h>

#include "VulkanQueue.h"

namespace orvane::gpu::vulkan {

UploadChunk::UploadChunk(const Context& deviceContext, vk::Buffer chunkBuffer, const Allocation& chunkAllocation,
                         std::uint64_t chunkSize)
    : context(deviceContext),
      buffer(chunkBuffer),
      allocation(chunkAllocation),
      size(chunkSize)
{
}

UploadChunk::~UploadChunk()
{
    context.device.destroyBuffer(buffer);
    freeMemory(context, allocation);
}

UploadManager::UploadManager(const Context& context, Queue& queue, std::uint64_t chunkSize)
    : context_(context),
      queue_(queue),
      chunkSize_(chunkSize)
{
}

RefCountPtr<UploadChunk> UploadManager::takeChunk(std::uint64_t size)
{
    // The smallest pooled chunk that fits and that the GPU is done with.
    const std::uint64_t completed = queue_.completed();
    auto best = pool_.end();
    for (auto it = pool_.begin(); it != pool_.end(); ++it) {
        const UploadChunk& chunk = **it;
        // A fresh chunk has submission 0, which passes whatever the queue has completed. The end
        // test must come before the size comparison, because end() cannot be dereferenced.
        if (chunk.size >= size && chunk.submission <= completed &&
            (best == pool_.end() || chunk.size < (*best)->size)) {
            best = it;
        }
    }
    if (best != pool_.end()) {
        RefCountPtr<UploadChunk> chunk = std::move(*best);
        pool_.erase(best);
        chunk->used = 0;
        return chunk;
    }

    // Rounds up to whole multiples of the chunk size: with 65536, a request for 100000 bytes makes
    // a chunk of 131072.
    const std::uint64_t chunkSize = alignUp(size, chunkSize_);
    const vk::BufferCreateInfo info({}, chunkSize, vk::BufferUsageFlagBits::eTransferSrc);
    vk::Buffer buffer;
    const vk::Result result = context_.device.createBuffer(&info, nullptr, &buffer);
    if (result != vk::Result::eSuccess) {
        context_.error("could not create an upload chunk of {} bytes: {}", chunkSize, resultName(result));
        return nullptr;
    }
    const Allocation allocation = allocateMemory(context_, context_.device.getBufferMemoryRequirements(buffer),
                                                 CpuAccessMode::Write, "an upload chunk");
    // Either failure is undone here, since no UploadChunk exists yet to own the buffer and memory.
    if (!allocation.memory ||
        resultOf([&] { context_.device.bindBufferMemory(buffer, allocation.memory, 0); }) != vk::Result::eSuccess) {
        context_.device.destroyBuffer(buffer);
        freeMemory(context_, allocation);
        return nullptr;
    }
    context_.setName(buffer, "UploadChunk");
    return makeObject<UploadChunk>(context_, buffer, allocation, chunkSize);
}

std::optional<UploadManager::Slice> UploadManager::allocate(std::uint64_t size, std::uint64_t alignment)
{
    // An oversized write leaves current_ alone, so later small writes go on filling it.
    if (size > chunkSize_) {
        RefCountPtr<UploadChunk> own = takeChunk(size);
        if (!own) {
            return std::nullopt;
        }
        own->used = size;
        recording_.push_back(own);
        return Slice{own.get(), 0, own->allocation.mapped};
    }
    // Tests the chunk's own size because the pool may hand out one larger than chunkSize_. With
    // 100 bytes used, alignment 256 and size 300, the slice starts at 256 and used becomes 556.
    if (current_ && alignUp(current_->used, alignment) + size <= current_->size) {
        const std::uint64_t offset = alignUp(current_->used, alignment);
        current_->used = offset + size;
        return Slice{current_.get(), offset, current_->allocation.mapped + offset};
    }
    // The chunk replaced here stays alive through recording_, so slices already handed out from it
    // remain valid.
    current_ = takeChunk(chunkSize_);
    if (!current_) {
        return std::nullopt;
    }
    recording_.push_back(current_);
    current_->used = size;
    return Slice{current_.get(), 0, current_->allocation.mapped};
}

void UploadManager::submitted(std::uint64_t submission)
{
    // Ageing comes before the recording's chunks are added, so those start at 0. A pooled chunk
    // goes at the 65th submission in a row that did not use it.
    for (RefCountPtr<UploadChunk>& chunk : pool_) {
        ++chunk->idleRecordings;
    }
    std::erase_if(pool_,
                  [](const RefCountPtr<UploadChunk>& chunk) { return chunk->idleRecordings > kMaxIdleRecordings; });
    for (RefCountPtr<UploadChunk>& chunk : recording_) {
        chunk->submission = submission;
        chunk->idleRecordings = 0;
        pool_.push_back(std::move(chunk));
    }
    recording_.clear();
    current_.reset();
}

void UploadManager::discard()
{
    // The stored submission is left as it was: it had completed when the chunk was taken, so
    // takeChunk can pick the chunk again immediately.
    for (RefCountPtr<UploadChunk>& chunk : recording_) {
        pool_.push_back(std::move(chunk));
    }
    recording_.clear();
    current_.reset();
}

} // namespace orvane::gpu::vulkan
