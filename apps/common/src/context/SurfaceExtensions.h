#pragma once

// The instance extensions a windowed process asks for so Qt can make window
// surfaces on the engine's Vulkan instance: of the generic surface extension and the
// platforms' own, those the loader offers, in a fixed order.

#include <string>
#include <vector>

#include <orvane/appcommon/Export.h>

namespace orvane::app {

// The offered names among "VK_KHR_surface", "VK_KHR_wayland_surface",
// "VK_KHR_xcb_surface", "VK_KHR_xlib_surface", "VK_KHR_win32_surface", in that order.
// Throws rhi::UnsupportedHardwareError when "VK_KHR_surface" is not offered.
// Exported for the library's tests only.
ORVANE_APPCOMMON_API std::vector<std::string> surfaceExtensions(const std::vector<std::string>& offered);

} // namespace orvane::app
