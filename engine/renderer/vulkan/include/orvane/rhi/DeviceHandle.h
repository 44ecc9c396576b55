#pragma once

// An owning wrapper for a raw Vulkan object the device layer creates itself: it
// destroys the object with `Destroy(device, handle, nullptr)` when it is reset,
// reassigned or destroyed. Move-only; a moved-from wrapper is empty and destroys
// nothing. Not thread-safe: one owner at a time. Every wrapper must go before the
// device that made its object.

#include <utility>

#include <vulkan/vulkan_core.h>

#include <orvane/rhi/Export.h>

namespace orvane::rhi {

template <typename T, void (*Destroy)(VkDevice, T, const VkAllocationCallbacks*)>
class DeviceHandle {
public:
    DeviceHandle() = default;
    DeviceHandle(VkDevice device, T handle) : device_(device), handle_(handle) {}
    DeviceHandle(DeviceHandle&& other) noexcept
        : device_(std::exchange(other.device_, VK_NULL_HANDLE)),
          handle_(std::exchange(other.handle_, VK_NULL_HANDLE))
    {
    }
    DeviceHandle& operator=(DeviceHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            device_ = std::exchange(other.device_, VK_NULL_HANDLE);
            handle_ = std::exchange(other.handle_, VK_NULL_HANDLE);
        }
        return *this;
    }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;
    ~DeviceHandle() { reset(); }

    T get() const { return handle_; }

    // Destroys the object when one is held; the device stays recorded.
    void reset()
    {
        if (handle_ != VK_NULL_HANDLE) {
            Destroy(device_, handle_, nullptr);
            handle_ = VK_NULL_HANDLE;
        }
    }

private:
    VkDevice device_ = VK_NULL_HANDLE;
    T handle_ = VK_NULL_HANDLE;
};

// The loader's vkDestroySemaphore and vkDestroyFence (the project builds without
// Vulkan prototypes, so the wrappers name these instead).
ORVANE_RHI_API void destroySemaphore(VkDevice device, VkSemaphore semaphore, const VkAllocationCallbacks* allocator);
ORVANE_RHI_API void destroyFence(VkDevice device, VkFence fence, const VkAllocationCallbacks* allocator);

using SemaphoreHandle = DeviceHandle<VkSemaphore, destroySemaphore>;
using FenceHandle = DeviceHandle<VkFence, destroyFence>;

} // namespace orvane::rhi
