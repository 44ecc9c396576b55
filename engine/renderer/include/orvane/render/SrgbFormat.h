#pragma once

// Whether an output format stores sRGB-encoded colour, so that the hardware encodes
// gamma on write and the output stage must not do it again. Stateless.

#include <vulkan/vulkan_core.h>

#include <orvane/gpu/Format.h>
#include <orvane/renderer/Export.h>

namespace orvane::render {

// True for exactly the 8-bit RGBA and BGRA sRGB formats (BGRX shares the BGRA
// format in Vulkan); false for every other format.
ORVANE_RENDERER_API bool isSrgbFormat(VkFormat format);
// True for exactly SRGBA8_UNORM, SBGRA8_UNORM and SBGRX8_UNORM.
ORVANE_RENDERER_API bool isSrgbFormat(gpu::Format format);

} // namespace orvane::render
