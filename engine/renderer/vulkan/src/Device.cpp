/*
 * Turns the GPU picked by enumerateDevices and selectCandidate into a logical device with a single
 * graphics and compute queue, and wraps the work sent to that queue. The constructor does
 * everything that can fail: choice of GPU, features, extensions, device creation and debug entry
 * points. Afterwards submit, present and waitIdle take turns on one mutex, because Vulkan wants a
 * queue used by one thread at a time. The debug helpers do nothing without debug utils, and the
 * remaining methods query the physical device. The device has to be destroyed before the instance
 * it came from.
 */
#include <orvane/rhi/Device.h>

#include <orvane/core/Log.h>
#include <orvane/rhi/DeviceEnumeration.h>
#include <orvane/rhi/Instance.h>
#include <orvane/rhi/VulkanError.h>

#include "VulkanLoader.h"

namespace orvane::rhi {
namespace {

// The feature structures a device is created with, chained in one order.
struct FeatureChain {
    // The chain runs core, v11, v12, v13. The same type receives what the GPU supports and states
    // what to enable. Only suitable GPUs get this far, so Vulkan 1.3 is given and all four
    // structures may be chained.
    VkPhysicalDeviceFeatures2 core{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    VkPhysicalDeviceVulkan11Features v11{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_FEATURES};
    VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};

    FeatureChain()
    {
        core.pNext = &v11;
        v11.pNext = &v12;
        v12.pNext = &v13;
    }
    // A copy would keep pNext pointers into the members of the source object, so copying is ruled
    // out.
    FeatureChain(const FeatureChain&) = delete;
    FeatureChain& operator=(const FeatureChain&) = delete;
};

// Optional features are taken over as supported; the required ones are guaranteed
// by suitability; descriptor indexing only for the full bindless table.
void chooseFeatures(const FeatureChain& supported, FeatureChain& enabled, BindlessMode bindless)
{
    // Copying the supported flag asks for a feature only where it exists; vkCreateDevice fails
    // when an unsupported one is requested.
    enabled.core.features.samplerAnisotropy = supported.core.features.samplerAnisotropy;
    enabled.core.features.fillModeNonSolid = supported.core.features.fillModeNonSolid;
    enabled.core.features.shaderInt64 = supported.core.features.shaderInt64;
    enabled.v11.shaderDrawParameters = supported.v11.shaderDrawParameters;
    enabled.v12.shaderSampledImageArrayNonUniformIndexing = supported.v12.shaderSampledImageArrayNonUniformIndexing;
    enabled.v12.scalarBlockLayout = supported.v12.scalarBlockLayout;
    enabled.v12.hostQueryReset = supported.v12.hostQueryReset;
    enabled.v12.bufferDeviceAddress = supported.v12.bufferDeviceAddress;
    enabled.v13.shaderDemoteToHelperInvocation = supported.v13.shaderDemoteToHelperInvocation;
    enabled.v13.maintenance4 = supported.v13.maintenance4;

    // unsuitableReason rejects a GPU that lacks one of these three, so they are set without
    // looking at `supported`.
    enabled.v12.timelineSemaphore = VK_TRUE;
    enabled.v13.dynamicRendering = VK_TRUE;
    enabled.v13.synchronization2 = VK_TRUE;
    // Full mode is reported only when bindlessSupport found all of these flags, so none can be
    // missing here. Fallback leaves them off.
    if (bindless == BindlessMode::Full) {
        enabled.v12.descriptorIndexing = VK_TRUE;
        enabled.v12.runtimeDescriptorArray = VK_TRUE;
        enabled.v12.descriptorBindingPartiallyBound = VK_TRUE;
        enabled.v12.descriptorBindingSampledImageUpdateAfterBind = VK_TRUE;
        enabled.v12.descriptorBindingUpdateUnusedWhilePending = VK_TRUE;
    }
}

const char* flag(bool value)
{
    return value ? "true" : "false";
}

} // namespace

Device::Device(const Instance& instance, const DeviceSelection& selection) : instance_(instance.handle())
{
    const auto& vk = detail::vulkanApi();
    const std::vector<DeviceCandidate> candidates = enumerateDevices(instance_, selection.requirePresent);
    // selectCandidate throws when nothing fits, so the index is valid. `chosen` refers into
    // `candidates`, and what outlives the constructor is copied out below.
    const DeviceCandidate& chosen = candidates[selectCandidate(candidates, selection.index)];
    // Written after the choice: if selectCandidate throws, none of these lines appear and the
    // exception text carries the reason.
    for (const auto& candidate : candidates) {
        log::info("Vulkan", "GPU [{}] {} - {} - Vulkan {} - {}", candidate.index, candidate.caps.name,
                  candidate.caps.typeName(), versionString(candidate.caps.apiVersion),
                  candidate.suitable ? "suitable" : candidate.reason);
    }

    physical_ = chosen.physical;
    caps_ = chosen.caps;
    // Dereferenced without a test because a candidate with no such family is never suitable.
    graphicsFamily_ = *caps_.graphicsComputeFamily;

    FeatureChain supported;
    vk.vkGetPhysicalDeviceFeatures2(physical_, &supported.core);
    FeatureChain enabled;
    chooseFeatures(supported, enabled, caps_.bindlessMode);

    if (selection.requirePresent) {
        extensions_.emplace_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    }
    if (caps_.memoryBudget) {
        extensions_.emplace_back(VK_EXT_MEMORY_BUDGET_EXTENSION_NAME);
    }
    // Up to here the flag meant that the GPU offers the extension; from now on it means that this
    // device has it enabled.
    caps_.swapchain = selection.requirePresent;
    std::vector<const char*> extensionNames;
    // The pointers refer to the strings in extensions_, so they are gathered once that vector is
    // complete. Adding a name later could move the strings and leave them dangling.
    for (const auto& name : extensions_) {
        extensionNames.push_back(name.c_str());
    }

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = graphicsFamily_;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;

    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    // The features travel through pNext as a VkPhysicalDeviceFeatures2, so pEnabledFeatures has to
    // stay null.
    info.pNext = &enabled.core;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensionNames.size());
    info.ppEnabledExtensionNames = extensionNames.data();
    check(vk.vkCreateDevice(physical_, &info, nullptr, &device_),
          "vkCreateDevice(physical_, &info, nullptr, &device_)");

    vk.vkGetDeviceQueue(device_, graphicsFamily_, 0, &graphicsQueue_);
    if (instance.debugUtilsEnabled()) {
        // Fetched only if the instance enabled debug utils. setName, beginLabel and endLabel each
        // test their pointer for null and otherwise do nothing.
        setObjectName_ = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
            vk.vkGetDeviceProcAddr(device_, "vkSetDebugUtilsObjectNameEXT"));
        beginLabel_ = reinterpret_cast<PFN_vkCmdBeginDebugUtilsLabelEXT>(
            vk.vkGetDeviceProcAddr(device_, "vkCmdBeginDebugUtilsLabelEXT"));
        endLabel_ = reinterpret_cast<PFN_vkCmdEndDebugUtilsLabelEXT>(
            vk.vkGetDeviceProcAddr(device_, "vkCmdEndDebugUtilsLabelEXT"));
    }

    // The shift by 20 turns bytes into MiB: 8,589,934,592 bytes print as 8192.
    log::info("Vulkan", "using {} ({}, driver {} {}), Vulkan {}, {} MiB VRAM", caps_.name, caps_.typeName(),
              caps_.driverName, caps_.driverInfo, versionString(caps_.apiVersion), caps_.deviceLocalBytes >> 20);
    // These are capabilities of the GPU. Ray tracing counts only with both the pipeline and the
    // acceleration structure extension, and the ray and mesh extensions are not enabled on this
    // device.
    log::info("Vulkan", "features: timestamps={} anisotropy={} memoryBudget={} rayTracing={} rayQuery={} meshShader={}",
              flag(caps_.timestamps), flag(caps_.anisotropy), flag(caps_.memoryBudget),
              flag(caps_.rayTracingPipeline && caps_.accelerationStructure), flag(caps_.rayQuery),
              flag(caps_.meshShader));
    log::info("Vulkan", "bindless textures: {} table of {} sampled images", toString(caps_.bindlessMode),
              caps_.maxBindlessSampledImages);
}

Device::~Device()
{
    if (device_ != VK_NULL_HANDLE) {
        const auto& vk = detail::vulkanApi();
        // Nothing may still be executing when the device is destroyed. The result is dropped
        // because a destructor should not throw, and the mutex is not taken, so no other thread
        // may be using the device by now.
        vk.vkDeviceWaitIdle(device_);
        vk.vkDestroyDevice(device_, nullptr);
    }
}

// Submits one batch. `fence` may be VK_NULL_HANDLE when the caller does not need to wait on the
// host.
void Device::submit(const VkSubmitInfo2& info, VkFence fence)
{
    std::lock_guard lock(queueMutex_);
    check(detail::vulkanApi().vkQueueSubmit2(graphicsQueue_, 1, &info, fence),
          "vkQueueSubmit2(graphicsQueue_, 1, &info, fence)");
}

// The raw result goes back to the caller instead of through check(), which would throw on
// VK_SUBOPTIMAL_KHR although the image was presented. Needs a device created with requirePresent.
VkResult Device::present(const VkPresentInfoKHR& info)
{
    std::lock_guard lock(queueMutex_);
    return detail::vulkanApi().vkQueuePresentKHR(graphicsQueue_, &info);
}

void Device::waitIdle()
{
    // Waiting for the device counts as use of all its queues, so submissions from other threads
    // have to be held off meanwhile.
    std::lock_guard lock(queueMutex_);
    check(detail::vulkanApi().vkDeviceWaitIdle(device_), "vkDeviceWaitIdle(device_)");
}

void Device::setName(VkObjectType type, std::uint64_t handle, const char* name) const
{
    // A zero handle is VK_NULL_HANDLE, which cannot be named. The result of the naming call below
    // is ignored, since a lost name affects debugging tools only.
    if (setObjectName_ == nullptr || handle == 0) {
        return;
    }
    VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
    info.objectType = type;
    info.objectHandle = handle;
    info.pObjectName = name;
    setObjectName_(device_, &info);
}

void Device::beginLabel(VkCommandBuffer commandBuffer, const char* name, const float color[4]) const
{
    if (beginLabel_ == nullptr) {
        return;
    }
    VkDebugUtilsLabelEXT label{VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT};
    label.pLabelName = name;
    // `color` is really a pointer, so the caller has to supply four floats, in RGBA order.
    for (int i = 0; i < 4; ++i) {
        label.color[i] = color[i];
    }
    beginLabel_(commandBuffer, &label);
}

void Device::endLabel(VkCommandBuffer commandBuffer) const
{
    if (endLabel_ != nullptr) {
        endLabel_(commandBuffer);
    }
}

// Sums over the device-local heaps. With the memory budget extension both figures come from the
// driver; without it `used` keeps its initial value and `budget` is the plain heap size, so two
// local heaps of 8 GiB and 256 MiB give 8448 MiB.
Device::MemoryUsage Device::deviceLocalMemoryUsage() const
{
    VkPhysicalDeviceMemoryBudgetPropertiesEXT budget{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_BUDGET_PROPERTIES_EXT};
    VkPhysicalDeviceMemoryProperties2 memory{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_PROPERTIES_2};
    // The budget structure may only be chained when the extension is there.
    if (caps_.memoryBudget) {
        memory.pNext = &budget;
    }
    detail::vulkanApi().vkGetPhysicalDeviceMemoryProperties2(physical_, &memory);
    MemoryUsage usage;
    const auto& heaps = memory.memoryProperties;
    for (std::uint32_t i = 0; i < heaps.memoryHeapCount && i < VK_MAX_MEMORY_HEAPS; ++i) {
        if ((heaps.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) == 0) {
            continue;
        }
        if (caps_.memoryBudget) {
            usage.used += budget.heapUsage[i];
            usage.budget += budget.heapBudget[i];
        } else {
            usage.budget += heaps.memoryHeaps[i].size;
        }
    }
    return usage;
}

bool Device::supportsFormat(VkFormat format, std::uint64_t features, bool optimalTiling) const
{
    // The 64-bit flags of VkFormatProperties3 are read because `features` is 64 bits wide and the
    // older structure holds just 32.
    VkFormatProperties3 extended{VK_STRUCTURE_TYPE_FORMAT_PROPERTIES_3};
    VkFormatProperties2 properties{VK_STRUCTURE_TYPE_FORMAT_PROPERTIES_2};
    properties.pNext = &extended;
    detail::vulkanApi().vkGetPhysicalDeviceFormatProperties2(physical_, format, &properties);
    const std::uint64_t available = optimalTiling ? extended.optimalTilingFeatures : extended.linearTilingFeatures;
    // Every requested bit has to be present, not just one of them; a request of 0 is therefore met
    // by any format.
    return (available & features) == features;
}

bool Device::supportsPresent(VkSurfaceKHR surface) const
{
    VkBool32 supported = VK_FALSE;
    const VkResult result =
        detail::vulkanApi().vkGetPhysicalDeviceSurfaceSupportKHR(physical_, graphicsFamily_, surface, &supported);
    // A failed query counts as no support, so the caller gets a plain yes or no and no exception.
    return result == VK_SUCCESS && supported == VK_TRUE;
}

} // namespace orvane::rhi
