#pragma once

// The choices a swapchain makes from what its surface reports, as pure functions so
// each rule can be checked on its own: image format and colour space, present mode,
// image count, extent and composite alpha, the mapping of acquisition and
// presentation results to a SwapchainStatus, and the names the swapchain's log line
// uses. No state; callable from any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <vulkan/vulkan_core.h>

#include <orvane/rhi/Export.h>
#include <orvane/rhi/PresentPolicy.h>

namespace orvane::rhi {

// B8G8R8A8_SRGB, R8G8B8A8_SRGB, B8G8R8A8_UNORM, R8G8B8A8_UNORM in that order, each
// only with the sRGB non-linear colour space, the whole list scanned for one before
// the next is tried; otherwise the first format with its own colour space. Empty
// when the surface reports no format.
ORVANE_RHI_API std::optional<VkSurfaceFormatKHR> chooseSurfaceFormat(std::span<const VkSurfaceFormatKHR> available);

// The first mode of the policy's list (PresentPolicy.h) that is offered, else FIFO.
ORVANE_RHI_API VkPresentModeKHR choosePresentMode(PresentPolicy policy, std::span<const VkPresentModeKHR> available);

// The surface's minimum plus one, at least 3, at most the maximum when there is one.
ORVANE_RHI_API std::uint32_t chooseImageCount(const VkSurfaceCapabilitiesKHR& caps);

// The surface's current extent, or, when its width is 0xFFFFFFFF, `requested` with
// each side clamped to the surface's limits. A side of 0 means no swapchain can be made.
ORVANE_RHI_API VkExtent2D chooseExtent(const VkSurfaceCapabilitiesKHR& caps, VkExtent2D requested);

// Opaque when supported, else the first supported of inherit, pre-multiplied and
// post-multiplied, else opaque.
ORVANE_RHI_API VkCompositeAlphaFlagBitsKHR chooseCompositeAlpha(VkCompositeAlphaFlagsKHR supported);

// Results of vkAcquireNextImageKHR and vkQueuePresentKHR as statuses. Any other result
// throws through check() with the call text "r" (device loss as DeviceLostError);
// presentation has no Timeout, so VK_TIMEOUT and VK_NOT_READY throw there.
ORVANE_RHI_API SwapchainStatus acquireStatus(VkResult r);
ORVANE_RHI_API SwapchainStatus presentStatus(VkResult r);

// "IMMEDIATE", "MAILBOX", "FIFO", "FIFO_RELAXED", or "other".
ORVANE_RHI_API std::string_view presentModeName(VkPresentModeKHR mode);
// The names of `modes` in their order, joined by "/".
ORVANE_RHI_API std::string presentModeNames(std::span<const VkPresentModeKHR> modes);

} // namespace orvane::rhi
