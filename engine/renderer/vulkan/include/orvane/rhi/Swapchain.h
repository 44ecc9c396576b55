#pragma once

// The swapchain of one window surface: chooses the image format, present mode and
// image count (SwapchainChoices.h), owns one colour view and one presentation
// semaphore ("SwapchainPresent") per image, and turns acquisition and presentation
// results into a SwapchainStatus. The surface belongs to the caller and must outlive
// the swapchain; the swapchain goes before its device.
//
// A window of zero size, or a surface that is gone, leaves the object without a
// Vulkan swapchain (valid() false) until a later recreate succeeds. A recreate that
// fails changes nothing; one that throws while creating keeps the old swapchain,
// views and semaphores. Construction refuses a device without VK_KHR_swapchain and
// a surface the graphics queue cannot present to (UnsupportedHardwareError); other
// Vulkan failures throw VulkanError, device loss DeviceLostError.
//
// Threads: all calls on the thread that renders the window. present takes the
// device's queue lock (Device::present); acquire, recreate and destruction do not.

#include <cstdint>
#include <vector>

#include <vulkan/vulkan_core.h>

#include <orvane/rhi/DeviceHandle.h>
#include <orvane/rhi/Export.h>
#include <orvane/rhi/Fwd.h>
#include <orvane/rhi/PresentPolicy.h>

namespace orvane::rhi {

class ORVANE_RHI_API Swapchain {
public:
    // Creates the first swapchain when the surface has a size; a zero-size window
    // gives an object without one.
    Swapchain(Device& device, VkSurfaceKHR surface, VkExtent2D extent, PresentPolicy policy);
    // Waits for the device (without the queue lock) when a swapchain exists.
    ~Swapchain();

    Swapchain(const Swapchain&) = delete;
    Swapchain& operator=(const Swapchain&) = delete;

    // A new swapchain for `requested` (used when the surface lets the swapchain decide
    // its size), replacing the current one after the device is idle. False, changing
    // nothing, when the surface is lost or `requested` or the surface has zero size.
    bool recreate(VkExtent2D requested);
    // vkAcquireNextImageKHR signalling `signal`, no fence.
    SwapchainStatus acquire(VkSemaphore signal, std::uint32_t& imageIndex, std::uint64_t timeoutNs);
    // Presents the image once presentSemaphore(imageIndex) is signalled.
    SwapchainStatus present(std::uint32_t imageIndex);

    VkFormat format() const { return format_; }
    VkColorSpaceKHR colorSpace() const { return colorSpace_; }
    VkExtent2D extent() const { return extent_; }
    VkPresentModeKHR presentMode() const { return presentMode_; }
    // Whether present waits for the vertical blank (FIFO, FIFO relaxed), so a frame loop
    // that presents as fast as it can is paced by the display.
    bool presentBlocks() const
    {
        return presentMode_ == VK_PRESENT_MODE_FIFO_KHR || presentMode_ == VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    }
    // Colour attachment, plus transfer source and destination where the surface allows.
    VkImageUsageFlags imageUsage() const { return imageUsage_; }
    VkImage image(std::uint32_t index) const { return images_.at(index); }
    VkImageView view(std::uint32_t index) const { return views_.at(index); }
    std::uint32_t imageCount() const { return static_cast<std::uint32_t>(images_.size()); }
    // The semaphore the frame's submission signals for that image, which present waits on.
    VkSemaphore presentSemaphore(std::uint32_t index) const { return presentSemaphores_.at(index).get(); }
    PresentPolicy policy() const { return policy_; }
    // Takes effect at the next recreate.
    void setPolicy(PresentPolicy policy) { policy_ = policy; }
    bool valid() const { return swapchain_ != VK_NULL_HANDLE; }

private:
    void destroyViews();

    Device& device_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
    VkFormat format_ = VK_FORMAT_UNDEFINED;
    VkColorSpaceKHR colorSpace_ = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    VkExtent2D extent_{};
    VkPresentModeKHR presentMode_ = VK_PRESENT_MODE_FIFO_KHR;
    PresentPolicy policy_;
    std::vector<VkImage> images_;
    std::vector<VkImageView> views_;
    std::vector<SemaphoreHandle> presentSemaphores_;
    VkImageUsageFlags imageUsage_ = 0;
};

} // namespace orvane::rhi
