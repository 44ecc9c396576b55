// The one place where the Vulkan loader library is opened, and the one definition
// of Vulkan-Hpp's default dispatcher (exported, so every library and test program
// shares it).
#define VULKAN_HPP_STORAGE_SHARED_EXPORT
#include <vulkan/vulkan.hpp>

#include "VulkanLoader.h"

#include <memory>
#include <mutex>
#include <string>

#include <orvane/rhi/VulkanError.h>
#include <orvane/rhi/VulkanHppDispatcher.h>

VULKAN_HPP_DEFAULT_DISPATCH_LOADER_DYNAMIC_STORAGE

namespace orvane::rhi {
namespace detail {
namespace {

struct Loader {
    std::unique_ptr<vk::DynamicLoader> library;
    VulkanApi api;
};

Loader openLoader()
{
    Loader loader;
    try {
        loader.library = std::make_unique<vk::DynamicLoader>();
    } catch (const std::exception& e) {
        throw UnsupportedHardwareError(std::string("the Vulkan loader could not be opened: ") + e.what());
    }
#define ORVANE_VULKAN_LOAD(name) loader.api.name = loader.library->getProcAddress<PFN_##name>(#name);
    ORVANE_VULKAN_COMMANDS(ORVANE_VULKAN_LOAD)
#undef ORVANE_VULKAN_LOAD
    return loader;
}

} // namespace

const VulkanApi& vulkanApi()
{
    // Kept open until the process ends: entry points and callbacks outlive any one object.
    static const Loader* loader = new Loader(openLoader());
    return loader->api;
}

} // namespace detail

void initVulkanHppDispatcher(VkInstance instance, VkDevice device)
{
    VULKAN_HPP_DEFAULT_DISPATCHER.init(detail::vulkanApi().vkGetInstanceProcAddr);
    VULKAN_HPP_DEFAULT_DISPATCHER.init(vk::Instance(instance));
    if (device != VK_NULL_HANDLE) {
        VULKAN_HPP_DEFAULT_DISPATCHER.init(vk::Device(device));
    }
}

} // namespace orvane::rhi
