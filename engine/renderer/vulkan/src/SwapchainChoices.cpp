/*
 * Decides swapchain settings from what a surface reports, and maps Vulkan results and present
 * modes to statuses and names. The functions keep no state and create no Vulkan objects, so each
 * answer depends on the arguments alone. Most choices walk a fixed preference list and fall back
 * to a default when nothing matches.
 */
#include <orvane/rhi/SwapchainChoices.h>

#include <algorithm>
#include <array>

#include <orvane/rhi/VulkanError.h>

namespace orvane::rhi {
namespace {

constexpr std::array<VkFormat, 4> kPreferredSwapchainFormats{
    VK_FORMAT_B8G8R8A8_SRGB,
    VK_FORMAT_R8G8B8A8_SRGB,
    VK_FORMAT_B8G8R8A8_UNORM,
    VK_FORMAT_R8G8B8A8_UNORM,
};

// Order is preference. Neither vsync mode tears; mailbox replaces a waiting image with a newer
// one, while FIFO queues them.
constexpr std::array<VkPresentModeKHR, 2> kVsyncModes{VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR};
constexpr std::array<VkPresentModeKHR, 3> kUncappedModes{VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR,
                                                         VK_PRESENT_MODE_FIFO_KHR};
constexpr std::array<VkPresentModeKHR, 1> kFifoOnly{VK_PRESENT_MODE_FIFO_KHR};

// Vulkan's special width meaning that the swapchain's extent sets the surface size.
constexpr std::uint32_t kSurfaceDecidesExtent = 0xFFFFFFFFu;

std::span<const VkPresentModeKHR> modesTried(PresentPolicy policy)
{
    switch (policy) {
    case PresentPolicy::Vsync:
        return kVsyncModes;
    case PresentPolicy::Uncapped:
        return kUncappedModes;
    }
    // Reached only by a value outside the enumerators handled above.
    return kFifoOnly;
}

// The maximum is tested first, so it wins if the range is inverted: 800 with minimum 1 and maximum
// 0 gives 0.
std::uint32_t clampSide(std::uint32_t requested, std::uint32_t minimum, std::uint32_t maximum)
{
    if (requested > maximum) {
        return maximum;
    }
    return requested < minimum ? minimum : requested;
}

} // namespace

// The outer loop runs over the preferences, so they outrank the surface's order: a surface listing
// B8G8R8A8_UNORM before R8G8B8A8_SRGB, both sRGB-nonlinear, yields the latter. Without a match the
// first reported pair is returned, whatever its format or colour space; an empty list gives
// nullopt.
std::optional<VkSurfaceFormatKHR> chooseSurfaceFormat(std::span<const VkSurfaceFormatKHR> available)
{
    if (available.empty()) {
        return std::nullopt;
    }
    for (const VkFormat wanted : kPreferredSwapchainFormats) {
        for (const VkSurfaceFormatKHR& format : available) {
            if (format.format == wanted && format.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) {
                return format;
            }
        }
    }
    return available.front();
}

VkPresentModeKHR choosePresentMode(PresentPolicy policy, std::span<const VkPresentModeKHR> available)
{
    for (const VkPresentModeKHR wanted : modesTried(policy)) {
        if (std::ranges::find(available, wanted) != available.end()) {
            return wanted;
        }
    }
    // FIFO is the one mode Vulkan requires every presentable surface to support.
    return VK_PRESENT_MODE_FIFO_KHR;
}

// One image above the minimum, and at least three, lets the application draw while others are
// queued or shown. A minimum of 2 gives 3 and a minimum of 3 gives 4; a maximum of 2 cuts either
// to 2. A maximum of 0 means no limit, so it must not reach std::min.
std::uint32_t chooseImageCount(const VkSurfaceCapabilitiesKHR& caps)
{
    std::uint32_t count = std::max(caps.minImageCount + 1, 3u);
    if (caps.maxImageCount != 0) {
        count = std::min(count, caps.maxImageCount);
    }
    return count;
}

VkExtent2D chooseExtent(const VkSurfaceCapabilitiesKHR& caps, VkExtent2D requested)
{
    // A surface with a fixed size overrides the request. Otherwise each side is clamped: 5000 in a
    // range of 1 to 4096 becomes 4096.
    if (caps.currentExtent.width != kSurfaceDecidesExtent) {
        return caps.currentExtent;
    }
    return VkExtent2D{
        clampSide(requested.width, caps.minImageExtent.width, caps.maxImageExtent.width),
        clampSide(requested.height, caps.minImageExtent.height, caps.maxImageExtent.height),
    };
}

VkCompositeAlphaFlagBitsKHR chooseCompositeAlpha(VkCompositeAlphaFlagsKHR supported)
{
    constexpr std::array<VkCompositeAlphaFlagBitsKHR, 4> kOrder{
        VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR,
        VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR,
        VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
        VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR,
    };
    for (const VkCompositeAlphaFlagBitsKHR alpha : kOrder) {
        if ((supported & alpha) != 0) {
            return alpha;
        }
    }
    return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

// Waiting can run out only when acquiring, so those two codes are handled here; presentStatus
// would throw on them.
SwapchainStatus acquireStatus(VkResult r)
{
    if (r == VK_TIMEOUT || r == VK_NOT_READY) {
        return SwapchainStatus::Timeout;
    }
    return presentStatus(r);
}

SwapchainStatus presentStatus(VkResult r)
{
    switch (r) {
    case VK_SUCCESS:
        return SwapchainStatus::Ok;
    case VK_SUBOPTIMAL_KHR:
        return SwapchainStatus::Suboptimal;
    case VK_ERROR_OUT_OF_DATE_KHR:
        return SwapchainStatus::OutOfDate;
    case VK_ERROR_SURFACE_LOST_KHR:
        return SwapchainStatus::SurfaceLost;
    default:
        // Codes without a status become exceptions, with VK_ERROR_DEVICE_LOST arriving as
        // DeviceLostError.
        throwVulkanError(r, "r", std::source_location::current());
    }
}

std::string_view presentModeName(VkPresentModeKHR mode)
{
    switch (mode) {
    case VK_PRESENT_MODE_IMMEDIATE_KHR:
        return "IMMEDIATE";
    case VK_PRESENT_MODE_MAILBOX_KHR:
        return "MAILBOX";
    case VK_PRESENT_MODE_FIFO_KHR:
        return "FIFO";
    case VK_PRESENT_MODE_FIFO_RELAXED_KHR:
        return "FIFO_RELAXED";
    default:
        return "other";
    }
}

// Joins names in the given order, such as "FIFO/MAILBOX"; an empty list gives an empty string.
std::string presentModeNames(std::span<const VkPresentModeKHR> modes)
{
    std::string names;
    for (const VkPresentModeKHR mode : modes) {
        if (!names.empty()) {
            names += '/';
        }
        names += presentModeName(mode);
    }
    return names;
}

} // namespace orvane::rhi
