/*
 * Tells whether a format is sRGB-encoded; the Vulkan overload knows two 8-bit formats.
 */
#include <orvane/render/SrgbFormat.h>

namespace orvane::render {

bool isSrgbFormat(VkFormat format)
{
    return format == VK_FORMAT_R8G8B8A8_SRGB || format == VK_FORMAT_B8G8R8A8_SRGB;
}

bool isSrgbFormat(gpu::Format format)
{
    return gpu::getFormatInfo(format).isSRGB;
}

} // namespace orvane::render
