// A test program built with AddressSanitizer keeps what a Vulkan instance and device
// loaded once both are destroyed (src/VulkanDriverAnchor.cpp): a driver that went
// away would leave its blocks for the process to be reported as leaks at exit, as
// lavapipe's are on AMD processors.

#include <vector>

#include <gtest/gtest.h>

#include "VulkanLibraries.h"

namespace orvane::test {
namespace {

// A logical device on each physical device, destroyed again.
void createAndDestroyDevices(PFN_vkGetInstanceProcAddr entry, VkInstance instance)
{
    const auto enumerate =
        reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(entry(instance, "vkEnumeratePhysicalDevices"));
    const auto create = reinterpret_cast<PFN_vkCreateDevice>(entry(instance, "vkCreateDevice"));
    const auto deviceEntry = reinterpret_cast<PFN_vkGetDeviceProcAddr>(entry(instance, "vkGetDeviceProcAddr"));
    std::uint32_t count = 0;
    ASSERT_EQ(enumerate(instance, &count, nullptr), VK_SUCCESS);
    std::vector<VkPhysicalDevice> physical(count);
    ASSERT_EQ(enumerate(instance, &count, physical.data()), VK_SUCCESS);
    for (VkPhysicalDevice gpu : physical) {
        const float priority = 1.0f;
        VkDeviceQueueCreateInfo queue{};
        queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queue.queueCount = 1;
        queue.pQueuePriorities = &priority;
        VkDeviceCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
        info.queueCreateInfoCount = 1;
        info.pQueueCreateInfos = &queue;
        VkDevice device = VK_NULL_HANDLE;
        ASSERT_EQ(create(gpu, &info, nullptr, &device), VK_SUCCESS);
        reinterpret_cast<PFN_vkDestroyDevice>(deviceEntry(device, "vkDestroyDevice"))(device, nullptr);
    }
}

TEST(VulkanDriverAnchor, WhatAnInstanceAndItsDevicesLoadedStaysLoadedAfterThem)
{
    const PFN_vkGetInstanceProcAddr entry = openVulkanLoader();
    if (entry == nullptr) {
        GTEST_SKIP() << "no Vulkan loader on this machine";
    }
    const VkInstance instance = createPlainInstance(entry);
    if (instance == VK_NULL_HANDLE) {
        GTEST_SKIP() << "no Vulkan driver on this machine";
    }
    createAndDestroyDevices(entry, instance);
    const std::set<std::string> withInstance = loadedLibraries();
    destroyInstance(entry, instance);
    const std::set<std::string> after = loadedLibraries();
    for (const std::string& path : withInstance) {
        EXPECT_TRUE(after.contains(path)) << path << " was unloaded with the instance";
    }
}

} // namespace
} // namespace orvane::test
