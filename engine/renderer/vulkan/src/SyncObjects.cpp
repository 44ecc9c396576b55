/*
 * Creates and destroys semaphores and fences through the loaded Vulkan table. Both semaphore kinds
 * share one helper and differ only in the structure chained to the create info. The create
 * functions return a handle built from the device and the new object, and throw when Vulkan
 * reports a failure.
 */
#include <orvane/rhi/SyncObjects.h>

#include <orvane/rhi/Device.h>
#include <orvane/rhi/VulkanError.h>

#include "VulkanLoader.h"

namespace orvane::rhi {
namespace {

// `next` becomes pNext: null makes a binary semaphore, a type structure makes a timeline one. It
// is read only during the create call. A null name skips naming.
SemaphoreHandle createSemaphore(const Device& device, const void* next, const char* name)
{
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    info.pNext = next;
    VkSemaphore s = VK_NULL_HANDLE;
    check(detail::vulkanApi().vkCreateSemaphore(device.handle(), &info, nullptr, &s),
          "vkCreateSemaphore(device.handle(), &info, nullptr, &s)");
    SemaphoreHandle handle(device.handle(), s);
    if (name != nullptr) {
        device.setName(VK_OBJECT_TYPE_SEMAPHORE, s, name);
    }
    return handle;
}

} // namespace

void destroySemaphore(VkDevice device, VkSemaphore semaphore, const VkAllocationCallbacks* allocator)
{
    detail::vulkanApi().vkDestroySemaphore(device, semaphore, allocator);
}

void destroyFence(VkDevice device, VkFence fence, const VkAllocationCallbacks* allocator)
{
    detail::vulkanApi().vkDestroyFence(device, fence, allocator);
}

SemaphoreHandle createBinarySemaphore(const Device& device, const char* name)
{
    return createSemaphore(device, nullptr, name);
}

SemaphoreHandle createTimelineSemaphore(const Device& device, std::uint64_t initialValue, const char* name)
{
    // This local may be chained by address because createSemaphore finishes with it before
    // returning.
    VkSemaphoreTypeCreateInfo type{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    type.initialValue = initialValue;
    return createSemaphore(device, &type, name);
}

FenceHandle createFence(const Device& device, bool signaled, const char* name)
{
    VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    // A fence created signalled lets a wait return at once, before any work has been submitted
    // with it.
    info.flags = signaled ? VK_FENCE_CREATE_SIGNALED_BIT : 0;
    VkFence f = VK_NULL_HANDLE;
    check(detail::vulkanApi().vkCreateFence(device.handle(), &info, nullptr, &f),
          "vkCreateFence(device.handle(), &info, nullptr, &f)");
    FenceHandle handle(device.handle(), f);
    if (name != nullptr) {
        device.setName(VK_OBJECT_TYPE_FENCE, f, name);
    }
    return handle;
}

} // namespace orvane::rhi
