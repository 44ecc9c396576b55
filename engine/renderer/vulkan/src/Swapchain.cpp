/*
 * Keeps the images of a window surface, with one view and one present semaphore per image, and
 * replaces them all when the surface changes. The constructor checks the device and then runs
 * recreate, which asks the surface what it supports, lets the choose functions pick the settings
 * and builds the swapchain. A frame then calls acquire for an image index and hands the same index
 * to present. Both turn Vulkan results into a SwapchainStatus. The arrays of images, views and
 * semaphores share that index, so they are filled and cleared together.
 */
#include <orvane/rhi/Swapchain.h>

#include <orvane/core/Log.h>
#include <orvane/rhi/Device.h>
#include <orvane/rhi/SwapchainChoices.h>
#include <orvane/rhi/SyncObjects.h>
#include <orvane/rhi/VulkanError.h>

#include "VulkanLoader.h"

namespace orvane::rhi {

// Throws UnsupportedHardwareError before anything is created when the device cannot present here.
// The result of recreate is not looked at: with an extent of 0 × 0 construction still succeeds but
// there is no swapchain, and recreate must return true before the first acquire.
Swapchain::Swapchain(Device& device, VkSurfaceKHR surface, VkExtent2D extent, PresentPolicy policy)
    : device_(device),
      surface_(surface),
      policy_(policy)
{
    if (!device.caps().swapchain) {
        throw UnsupportedHardwareError("device does not support VK_KHR_swapchain");
    }
    if (!device.supportsPresent(surface)) {
        throw UnsupportedHardwareError(device.caps().name + ": graphics queue family cannot present to this surface");
    }
    recreate(extent);
}

// The device must be idle before views and semaphores go, and the views go before the swapchain
// because they refer to its images.
Swapchain::~Swapchain()
{
    if (swapchain_ == VK_NULL_HANDLE) {
        return;
    }
    const auto& vk = detail::vulkanApi();
    vk.vkDeviceWaitIdle(device_.handle());
    destroyViews();
    vk.vkDestroySwapchainKHR(device_.handle(), swapchain_, nullptr);
}

// Returns false when there is nothing to present to, leaving any current swapchain as it was; true
// means images, views and semaphores are new and old indices or handles must be dropped. Other
// failures throw.
bool Swapchain::recreate(VkExtent2D requested)
{
    // A window of no size is minimised, even where the surface reports a size of its
    // own (X11 windows are at least 1 × 1): nothing to present to.
    if (requested.width == 0 || requested.height == 0) {
        return false;
    }
    const auto& vk = detail::vulkanApi();
    const VkPhysicalDevice physical = device_.physical();

    VkSurfaceCapabilitiesKHR caps{};
    const VkResult capsResult = vk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface_, &caps);
    // A lost surface gives false instead of an exception, the same answer as for a minimised
    // window.
    if (capsResult == VK_ERROR_SURFACE_LOST_KHR) {
        return false;
    }
    check(capsResult, "capsResult");

    // The surface's own size can win over the requested one, so the result may be zero even though
    // the request was not.
    const VkExtent2D extent = chooseExtent(caps, requested);
    if (extent.width == 0 || extent.height == 0) {
        return false;
    }

    const auto formats = detail::enumerateAll<VkSurfaceFormatKHR>([&](std::uint32_t* count, VkSurfaceFormatKHR* items) {
        vk.vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface_, count, items);
    });
    const auto modes = detail::enumerateAll<VkPresentModeKHR>([&](std::uint32_t* count, VkPresentModeKHR* items) {
        vk.vkGetPhysicalDeviceSurfacePresentModesKHR(physical, surface_, count, items);
    });
    const std::optional<VkSurfaceFormatKHR> format = chooseSurfaceFormat(formats);
    if (!format) {
        throw VulkanError("surface reports no formats", VK_ERROR_FORMAT_NOT_SUPPORTED);
    }
    presentMode_ = choosePresentMode(policy_, modes);

    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface_;
    info.minImageCount = chooseImageCount(caps);
    info.imageFormat = format->format;
    info.imageColorSpace = format->colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    // Transfer destination too: the render graph clears attachments with transfers,
    // and a frame that failed after acquiring clears its image before giving it back.
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                      (caps.supportedUsageFlags & (VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT));
    // Exclusive sharing is enough because the constructor required the graphics queue family to
    // present as well.
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // With identity the images are drawn unrotated and the presentation engine applies any
    // rotation of the display.
    info.preTransform = (caps.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR) != 0
                            ? VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR
                            : caps.currentTransform;
    info.compositeAlpha = chooseCompositeAlpha(caps.supportedCompositeAlpha);
    info.presentMode = presentMode_;
    info.clipped = VK_TRUE;
    // Null on the first call. Passing the old swapchain retires it but does not free it, so it is
    // still destroyed below.
    info.oldSwapchain = swapchain_;

    // Work already submitted may use the old images and semaphores, which are destroyed further
    // down.
    vk.vkDeviceWaitIdle(device_.handle());
    VkSwapchainKHR newSwapchain = VK_NULL_HANDLE;
    check(vk.vkCreateSwapchainKHR(device_.handle(), &info, nullptr, &newSwapchain),
          "vkCreateSwapchainKHR(device_.handle(), &info, nullptr, &newSwapchain)");

    destroyViews();
    if (swapchain_ != VK_NULL_HANDLE) {
        vk.vkDestroySwapchainKHR(device_.handle(), swapchain_, nullptr);
    }
    swapchain_ = newSwapchain;
    format_ = format->format;
    colorSpace_ = format->colorSpace;
    extent_ = extent;
    imageUsage_ = info.imageUsage;

    // The driver may create more images than minImageCount asked for, so the arrays are sized from
    // this list.
    images_ = detail::enumerateAll<VkImage>([&](std::uint32_t* count, VkImage* items) {
        vk.vkGetSwapchainImagesKHR(device_.handle(), swapchain_, count, items);
    });
    views_.reserve(images_.size());
    presentSemaphores_.reserve(images_.size());
    for (const VkImage image : images_) {
        VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        viewInfo.image = image;
        viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
        viewInfo.format = format_;
        viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageView view = VK_NULL_HANDLE;
        check(vk.vkCreateImageView(device_.handle(), &viewInfo, nullptr, &view),
              "vkCreateImageView(device_.handle(), &viewInfo, nullptr, &view)");
        views_.push_back(view);
        // One semaphore per image, not per frame: a present's wait is known to be over only once
        // the same image is acquired again.
        presentSemaphores_.push_back(createBinarySemaphore(device_, "SwapchainPresent"));
    }

    log::info("Vulkan", "swapchain {}x{}, {} images, format {}, {} (available: {})", extent_.width, extent_.height,
              images_.size(), static_cast<int>(format_), presentModeName(presentMode_), presentModeNames(modes));
    return true;
}

// The image may be written only after `signal` is signalled. On Timeout or OutOfDate no image was
// acquired and imageIndex must not be used.
SwapchainStatus Swapchain::acquire(VkSemaphore signal, std::uint32_t& imageIndex, std::uint64_t timeoutNs)
{
    return acquireStatus(detail::vulkanApi().vkAcquireNextImageKHR(device_.handle(), swapchain_, timeoutNs, signal,
                                                                   VK_NULL_HANDLE, &imageIndex));
}

// Waits on the semaphore belonging to this image, so the submission that draws the image has to
// signal that same one. An index past the last image makes at() throw std::out_of_range.
SwapchainStatus Swapchain::present(std::uint32_t imageIndex)
{
    const VkSemaphore wait = presentSemaphores_.at(imageIndex).get();
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &wait;
    info.swapchainCount = 1;
    info.pSwapchains = &swapchain_;
    info.pImageIndices = &imageIndex;
    return presentStatus(device_.present(info));
}

// Both callers wait for the device first. The images are only forgotten here, since the swapchain
// owns them.
void Swapchain::destroyViews()
{
    const auto& vk = detail::vulkanApi();
    for (const VkImageView view : views_) {
        vk.vkDestroyImageView(device_.handle(), view, nullptr);
    }
    views_.clear();
    images_.clear();
    presentSemaphores_.clear();
}

} // namespace orvane::rhi
