#pragma once

// Whether a Vulkan format (a swapchain's, say) stores sRGB-encoded colour, so that
// the hardware encodes gamma on write and the output stage must not do it again.
// The rendering layer's formats have their own test in <orvane/frame/SrgbFormat.h>.
// Stateless.

#include <vulkan/vulkan_core.h>

#include <orvane/rhi/Export.h>

namespace orvane::rhi {

// True for exactly the 8-bit RGBA and BGRA sRGB formats; false for every other format.
ORVANE_RHI_API bool isSrgbFormat(VkFormat format);

} // namespace orvane::rhi
