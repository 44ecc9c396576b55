/*
 * Reads the shared device properties once at construction and bridges Vulkan-Hpp results to the
 * device layer's C-style error functions.
 */
#include "VulkanContext.h"

#include <orvane/rhi/VulkanError.h>

namespace orvane::gpu::vulkan {

// Members initialise in declaration order, so physical must stay declared before memory and
// limits, which are queried through it.
Context::Context(rhi::Device& rhiDevice, IMessageCallback& callback)
    : rhi(rhiDevice),
      device(rhiDevice.handle()),
      physical(rhiDevice.physical()),
      memory(physical.getMemoryProperties()),
      limits(physical.getProperties().limits),
      messages(callback)
{
    // The device layer enables host query reset whenever the GPU offers it.
    const auto features = physical.getFeatures2<vk::PhysicalDeviceFeatures2, vk::PhysicalDeviceVulkan12Features>();
    hostQueryReset = features.get<vk::PhysicalDeviceVulkan12Features>().hostQueryReset == VK_TRUE;
}

void Context::report(MessageSeverity severity, const std::string& text) const
{
    messages.message(severity, text.c_str());
}

void check(vk::Result result, const char* what, std::source_location location)
{
    // Passing the location on makes the error name the caller, not this wrapper.
    rhi::check(static_cast<VkResult>(result), what, location);
}

std::string_view resultName(vk::Result result)
{
    return rhi::toString(static_cast<VkResult>(result));
}

} // namespace orvane::gpu::vulkan
