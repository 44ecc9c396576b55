/*
 * Tells the two 8-bit sRGB colour formats from every other format.
 */
#include <orvane/rhi/SrgbFormat.h>

namespace orvane::rhi {

bool isSrgbFormat(VkFormat format)
{
    return format == VK_FORMAT_R8G8B8A8_SRGB || format == VK_FORMAT_B8G8R8A8_SRGB;
}

} // namespace orvane::rhi
