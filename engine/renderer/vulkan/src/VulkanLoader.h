#pragma once

// The Vulkan entry points the device layer calls, taken once per process from the
// loader library. The loader's exported entry points dispatch on the object they are
// given, so one table serves every instance and device the process creates.
// Extension commands (debug utils) are not here: their owners load them from their
// instance or device.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <vulkan/vulkan_core.h>

namespace orvane::rhi::detail {

#define ORVANE_VULKAN_COMMANDS(X)                                                                                      \
    X(vkGetInstanceProcAddr)                                                                                           \
    X(vkEnumerateInstanceVersion)                                                                                      \
    X(vkEnumerateInstanceExtensionProperties)                                                                          \
    X(vkEnumerateInstanceLayerProperties)                                                                              \
    X(vkCreateInstance)                                                                                                \
    X(vkDestroyInstance)                                                                                               \
    X(vkEnumeratePhysicalDevices)                                                                                      \
    X(vkGetPhysicalDeviceProperties2)                                                                                  \
    X(vkGetPhysicalDeviceFeatures2)                                                                                    \
    X(vkGetPhysicalDeviceMemoryProperties2)                                                                            \
    X(vkGetPhysicalDeviceQueueFamilyProperties)                                                                        \
    X(vkGetPhysicalDeviceFormatProperties2)                                                                            \
    X(vkGetPhysicalDeviceSurfaceSupportKHR)                                                                            \
    X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR)                                                                       \
    X(vkGetPhysicalDeviceSurfaceFormatsKHR)                                                                            \
    X(vkGetPhysicalDeviceSurfacePresentModesKHR)                                                                       \
    X(vkEnumerateDeviceExtensionProperties)                                                                            \
    X(vkCreateDevice)                                                                                                  \
    X(vkGetDeviceProcAddr)                                                                                             \
    X(vkDestroyDevice)                                                                                                 \
    X(vkGetDeviceQueue)                                                                                                \
    X(vkDeviceWaitIdle)                                                                                                \
    X(vkQueueSubmit2)                                                                                                  \
    X(vkQueuePresentKHR)                                                                                               \
    X(vkCreateSemaphore)                                                                                               \
    X(vkDestroySemaphore)                                                                                              \
    X(vkCreateFence)                                                                                                   \
    X(vkDestroyFence)                                                                                                  \
    X(vkCreateImageView)                                                                                               \
    X(vkDestroyImageView)                                                                                              \
    X(vkCreateSwapchainKHR)                                                                                            \
    X(vkDestroySwapchainKHR)                                                                                           \
    X(vkGetSwapchainImagesKHR)                                                                                         \
    X(vkAcquireNextImageKHR)

struct VulkanApi {
#define ORVANE_VULKAN_MEMBER(name) PFN_##name name = nullptr;
    ORVANE_VULKAN_COMMANDS(ORVANE_VULKAN_MEMBER)
#undef ORVANE_VULKAN_MEMBER
};

// Opens the loader on first use; throws UnsupportedHardwareError when there is none.
// A command the loader does not export stays null: only a loader that passed the
// instance's version check is guaranteed to have them all.
const VulkanApi& vulkanApi();

// Vulkan's two-call listing: `query(&count, nullptr)` for the count, then
// `query(&count, items)`; keeps only what the second call wrote.
template <typename T, typename Query>
std::vector<T> enumerateAll(Query query)
{
    std::uint32_t count = 0;
    query(&count, nullptr);
    std::vector<T> items(count);
    query(&count, items.data());
    items.resize(std::min<std::size_t>(count, items.size()));
    return items;
}

} // namespace orvane::rhi::detail
