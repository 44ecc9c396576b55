/*
 * Picks the window surface extensions to enable from those the Vulkan loader offers.
 */
#include "context/SurfaceExtensions.h"

#include <algorithm>
#include <array>

#include <orvane/rhi/VulkanError.h>

namespace orvane::app {
namespace {

// The generic extension has to stay first, since the check in surfaceExtensions() looks only at
// the front.
constexpr std::array<const char*, 5> kSurfaceExtensionOrder{
    "VK_KHR_surface", "VK_KHR_wayland_surface", "VK_KHR_xcb_surface", "VK_KHR_xlib_surface", "VK_KHR_win32_surface"};

} // namespace

std::vector<std::string> surfaceExtensions(const std::vector<std::string>& offered)
{
    std::vector<std::string> chosen;
    for (const char* name : kSurfaceExtensionOrder) {
        if (std::find(offered.begin(), offered.end(), name) != offered.end()) {
            chosen.emplace_back(name);
        }
    }
    // If only "VK_KHR_xcb_surface" is offered, it becomes the front and the call throws: a
    // platform extension is no use without the generic one.
    if (chosen.empty() || chosen.front() != kSurfaceExtensionOrder.front()) {
        throw rhi::UnsupportedHardwareError("the Vulkan loader offers no VK_KHR_surface; cannot present to windows");
    }
    return chosen;
}

} // namespace orvane::app
