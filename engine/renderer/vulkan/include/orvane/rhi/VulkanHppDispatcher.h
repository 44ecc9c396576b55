#pragma once

// Set-up of Vulkan-Hpp's process-wide default dispatcher, through which every
// vulkan.hpp call of the engine goes (the project builds with
// VULKAN_HPP_DISPATCH_LOADER_DYNAMIC=1; the dispatcher's storage lives in the
// renderer library). Call it once the instance and the device exist and before the
// first vulkan.hpp call; it writes process-wide state, so call it from one thread
// while no vulkan.hpp call runs. Throws UnsupportedHardwareError when the Vulkan
// loader cannot be opened.

#include <vulkan/vulkan_core.h>

#include <orvane/rhi/Export.h>

namespace orvane::rhi {

// Gives the dispatcher the loader's vkGetInstanceProcAddr and loads the entry points
// of `instance`, then, when `device` is not null, the device-level ones of `device`.
ORVANE_RHI_API void initVulkanHppDispatcher(VkInstance instance, VkDevice device);

} // namespace orvane::rhi
