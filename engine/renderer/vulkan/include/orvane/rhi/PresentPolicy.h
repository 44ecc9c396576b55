#pragma once

// The caller's wish for frame pacing on a window, and what an acquisition or a
// presentation on the window's swapchain came to. Plain values without the Vulkan
// headers, so the renderer's present targets can carry them.

#include <cstdint>

namespace orvane::rhi {

// Present modes tried, in order: Vsync mailbox then FIFO; Uncapped immediate, mailbox,
// then FIFO; any other value FIFO only. FIFO when the surface offers none listed.
enum class PresentPolicy : std::uint32_t {
    Vsync = 0,
    Uncapped = 1,
};

enum class SwapchainStatus : std::uint32_t {
    Ok = 0,
    Suboptimal = 1, // acquired or presented, but the swapchain should be recreated
    OutOfDate = 2, // nothing acquired or presented; recreate the swapchain
    SurfaceLost = 3, // the surface is gone
    Timeout = 4, // no image became available in time (acquisition only)
};

} // namespace orvane::rhi
