#pragma once

// The rendering layer's format for a swapchain's Vulkan format, for wrapping its
// images as textures: the six formats a window surface offers in practice, UNKNOWN
// for any other. A pure function.

#include <vulkan/vulkan_core.h>

#include <orvane/gpu/Format.h>
#include <orvane/renderer/Export.h>

namespace orvane::render {

ORVANE_RENDERER_API gpu::Format swapchainTextureFormat(VkFormat format);

} // namespace orvane::render
