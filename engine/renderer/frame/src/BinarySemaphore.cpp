/*
 * Wraps one rhi binary semaphore in a heap-held Impl that a move hands over whole.
 */
#include <orvane/frame/BinarySemaphore.h>

#include <orvane/rhi/SyncObjects.h>

namespace orvane::render {

struct BinarySemaphore::Impl {
    rhi::SemaphoreHandle semaphore;
};

BinarySemaphore::BinarySemaphore() = default;

BinarySemaphore::BinarySemaphore(const rhi::Device& device, const char* name)
    : impl_(std::make_unique<Impl>(Impl{rhi::createBinarySemaphore(device, name)}))
{
}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
BinarySemaphore::~BinarySemaphore() = default;
BinarySemaphore::BinarySemaphore(BinarySemaphore&&) noexcept = default;
BinarySemaphore& BinarySemaphore::operator=(BinarySemaphore&&) noexcept = default;

VkSemaphore BinarySemaphore::get() const
{
    // Null after default construction or once moved from.
    return impl_ ? impl_->semaphore.get() : nullptr;
}

} // namespace orvane::render
