#pragma once

// An owned binary semaphore of the device layer, for the frame slots' image
// acquisition, held without the Vulkan headers (VulkanHandles.h names the handle).
// Empty when default-constructed; destroys its semaphore when it goes, which must be
// before the device and never while a submission waits on it. Move-only; not
// thread-safe. Creation failures throw the device layer's rhi::VulkanError.

#include <memory>

#include <orvane/frame/Export.h>
#include <orvane/gpu/VulkanHandles.h>
#include <orvane/rhi/Fwd.h>

namespace orvane::render {

class ORVANE_FRAME_API BinarySemaphore {
public:
    BinarySemaphore();
    // A new semaphore named `name` (may be null) for debugging tools.
    BinarySemaphore(const rhi::Device& device, const char* name);
    ~BinarySemaphore();
    BinarySemaphore(BinarySemaphore&&) noexcept;
    BinarySemaphore& operator=(BinarySemaphore&&) noexcept;

    // Null when empty.
    VkSemaphore get() const;
    explicit operator bool() const { return get() != nullptr; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane::render
