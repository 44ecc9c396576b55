#pragma once

// The logical device on the chosen GPU, with one queue that serves graphics,
// compute and presentation. Submission, presentation and device waits are
// serialised under one lock, each holding it for its one Vulkan call; naming,
// labels and the capability queries take no lock and may run on any thread.
// Construction throws UnsupportedHardwareError when no GPU fits, VulkanError or
// DeviceLostError when Vulkan fails; a failed submission or wait throws the same
// way (device loss as DeviceLostError). Everything created on the device is
// destroyed before it, and the device before its instance.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <vulkan/vulkan_core.h>

#include <orvane/rhi/DeviceSelection.h>
#include <orvane/rhi/Export.h>
#include <orvane/rhi/Fwd.h>
#include <orvane/rhi/GpuCapabilities.h>

namespace orvane::rhi {

class ORVANE_RHI_API Device {
public:
    struct MemoryUsage {
        std::uint64_t used = 0;
        std::uint64_t budget = 0;
    };

    // Picks the GPU (the selection's index, or the best suitable one) and creates the
    // device with the features the engine uses switched on.
    Device(const Instance& instance, const DeviceSelection& selection);
    // Waits for the device without the queue lock, then destroys it.
    ~Device();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    VkInstance instance() const { return instance_; }
    VkPhysicalDevice physical() const { return physical_; }
    VkDevice handle() const { return device_; }
    VkQueue graphicsQueue() const { return graphicsQueue_; }
    std::uint32_t graphicsFamily() const { return graphicsFamily_; }
    const GpuCapabilities& caps() const { return caps_; }
    const std::vector<std::string>& enabledExtensions() const { return extensions_; }

    // vkQueueSubmit2 of one batch under the queue lock.
    void submit(const VkSubmitInfo2& info, VkFence fence);
    // vkQueuePresentKHR under the queue lock; the result is the caller's to interpret.
    VkResult present(const VkPresentInfoKHR& info);
    // vkDeviceWaitIdle under the queue lock.
    void waitIdle();

    // Names an object for debugging tools; does nothing for a null handle or without
    // debug utils. Failures are ignored.
    void setName(VkObjectType type, std::uint64_t handle, const char* name) const;
    template <typename T>
    void setName(VkObjectType type, T handle, const char* name) const
    {
        setName(type, reinterpret_cast<std::uint64_t>(handle), name);
    }
    // Opens and closes a labelled region in a command buffer; nothing without debug utils.
    void beginLabel(VkCommandBuffer commandBuffer, const char* name, const float color[4]) const;
    void endLabel(VkCommandBuffer commandBuffer) const;

    // Device-local memory in use and available: the driver's budget with
    // VK_EXT_memory_budget, otherwise nothing used out of the heaps' full size.
    MemoryUsage deviceLocalMemoryUsage() const;
    // Whether every bit of `features` (VkFormatFeatureFlags2) is set for the format's
    // optimal or linear tiling.
    bool supportsFormat(VkFormat format, std::uint64_t features, bool optimalTiling) const;
    // Whether the graphics queue can present to the surface; an error reads as false.
    bool supportsPresent(VkSurfaceKHR surface) const;

private:
    VkInstance instance_ = VK_NULL_HANDLE;
    VkPhysicalDevice physical_ = VK_NULL_HANDLE;
    VkDevice device_ = VK_NULL_HANDLE;
    VkQueue graphicsQueue_ = VK_NULL_HANDLE;
    std::vector<std::string> extensions_;
    std::uint32_t graphicsFamily_ = 0;
    GpuCapabilities caps_;
    std::mutex queueMutex_;
    PFN_vkSetDebugUtilsObjectNameEXT setObjectName_ = nullptr;
    PFN_vkCmdBeginDebugUtilsLabelEXT beginLabel_ = nullptr;
    PFN_vkCmdEndDebugUtilsLabelEXT endLabel_ = nullptr;
};

} // namespace orvane::rhi
