/*
 * Asks the Vulkan loader for its physical devices and records for each what the renderer needs to
 * know, ending with a verdict from evaluateCandidate. The read functions each fill their part of
 * one GpuCapabilities, and some use fields that an earlier one wrote. No logical device is
 * created, and unsuitable GPUs stay in the result with their reason.
 */
#include <orvane/rhi/DeviceEnumeration.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "VulkanLoader.h"

namespace orvane::rhi {
namespace {

// Has to run before the other steps that look at caps.apiVersion or caps.timestampPeriod.
void readProperties(VkPhysicalDevice physical, GpuCapabilities& caps)
{
    const auto& vk = detail::vulkanApi();
    VkPhysicalDeviceProperties2 base{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    // This first query has no chain and serves to learn the device's version, which decides
    // whether the second one may carry v12.
    vk.vkGetPhysicalDeviceProperties2(physical, &base);

    // The Vulkan 1.2 structure (driver name and update-after-bind limits) may only be
    // chained for devices that know it.
    VkPhysicalDeviceVulkan12Properties v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_PROPERTIES};
    VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    if (base.properties.apiVersion >= VK_API_VERSION_1_2) {
        properties.pNext = &v12;
        vk.vkGetPhysicalDeviceProperties2(physical, &properties);
        caps.driverName = v12.driverName;
        caps.driverInfo = v12.driverInfo;
    } else {
        properties = base;
    }
    const VkPhysicalDeviceProperties& p = properties.properties;
    const VkPhysicalDeviceLimits& limits = p.limits;
    caps.name = p.deviceName;
    caps.apiVersion = p.apiVersion;
    caps.vendorId = p.vendorID;
    caps.deviceId = p.deviceID;
    std::copy(std::begin(p.pipelineCacheUUID), std::end(p.pipelineCacheUUID), caps.pipelineCacheUuid.begin());
    caps.type = p.deviceType;
    caps.timestampPeriod = limits.timestampPeriod;
    caps.maxAnisotropy = limits.maxSamplerAnisotropy;
    caps.maxImageDimension2D = limits.maxImageDimension2D;
    caps.maxImageArrayLayers = limits.maxImageArrayLayers;
    caps.maxPushConstantsSize = limits.maxPushConstantsSize;

    DescriptorLimits& d = caps.descriptorLimits;
    d.perStageSampledImages = limits.maxPerStageDescriptorSampledImages;
    d.perStageResources = limits.maxPerStageResources;
    d.setSampledImages = limits.maxDescriptorSetSampledImages;
    d.perStageSamplers = limits.maxPerStageDescriptorSamplers;
    d.setSamplers = limits.maxDescriptorSetSamplers;
    // On devices older than 1.2, v12 was never filled, so these four limits are 0 and the driver
    // strings keep their initial value.
    d.updateAfterBindPerStageSampledImages = v12.maxPerStageDescriptorUpdateAfterBindSampledImages;
    d.updateAfterBindSetSampledImages = v12.maxDescriptorSetUpdateAfterBindSampledImages;
    d.updateAfterBindPerStageSamplers = v12.maxPerStageDescriptorUpdateAfterBindSamplers;
    d.updateAfterBindSetSamplers = v12.maxDescriptorSetUpdateAfterBindSamplers;
}

// Records feature support by chaining the structures that the device's version knows. Reads
// caps.apiVersion, so readProperties must have run.
void readFeatures(VkPhysicalDevice physical, GpuCapabilities& caps)
{
    if (caps.apiVersion < VK_API_VERSION_1_2) {
        return;  // none of the features the engine asks about exist there
    }
    VkPhysicalDeviceVulkan13Features v13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceVulkan12Features v12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features.pNext = &v12;
    // On a 1.2 device v13 stays out of the chain and keeps its zeros, so the 1.3 features come out
    // as unsupported.
    if (caps.apiVersion >= VK_API_VERSION_1_3) {
        v12.pNext = &v13;
    }
    detail::vulkanApi().vkGetPhysicalDeviceFeatures2(physical, &features);

    caps.anisotropy = features.features.samplerAnisotropy == VK_TRUE;
    GpuFeatureSupport& f = caps.features;
    f.dynamicRendering = v13.dynamicRendering == VK_TRUE;
    f.synchronization2 = v13.synchronization2 == VK_TRUE;
    f.timelineSemaphore = v12.timelineSemaphore == VK_TRUE;
    f.shaderDemoteToHelperInvocation = v13.shaderDemoteToHelperInvocation == VK_TRUE;
    f.descriptorIndexing = v12.descriptorIndexing == VK_TRUE;
    f.runtimeDescriptorArray = v12.runtimeDescriptorArray == VK_TRUE;
    f.descriptorBindingPartiallyBound = v12.descriptorBindingPartiallyBound == VK_TRUE;
    f.descriptorBindingSampledImageUpdateAfterBind = v12.descriptorBindingSampledImageUpdateAfterBind == VK_TRUE;
    f.descriptorBindingUpdateUnusedWhilePending = v12.descriptorBindingUpdateUnusedWhilePending == VK_TRUE;
    f.shaderSampledImageArrayNonUniformIndexing = v12.shaderSampledImageArrayNonUniformIndexing == VK_TRUE;
}

// Adds up the device-local heaps; system memory heaps are skipped. The sum is added to the field,
// so it has to run once on fresh capabilities.
void readMemory(VkPhysicalDevice physical, GpuCapabilities& caps)
{
    VkPhysicalDeviceMemoryProperties2 memory{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MEMORY_PROPERTIES_2};
    detail::vulkanApi().vkGetPhysicalDeviceMemoryProperties2(physical, &memory);
    const auto& heaps = memory.memoryProperties;
    for (std::uint32_t i = 0; i < heaps.memoryHeapCount && i < VK_MAX_MEMORY_HEAPS; ++i) {
        if ((heaps.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) != 0) {
            caps.deviceLocalBytes += heaps.memoryHeaps[i].size;
        }
    }
}

void readExtensions(VkPhysicalDevice physical, GpuCapabilities& caps)
{
    const auto& vk = detail::vulkanApi();
    const auto extensions =
        detail::enumerateAll<VkExtensionProperties>([&](std::uint32_t* count, VkExtensionProperties* items) {
            vk.vkEnumerateDeviceExtensionProperties(physical, nullptr, count, items);
        });
    // One pass over the list sets all flags. The |= keeps a match found earlier; a plain
    // assignment would let the next extension clear it again.
    for (const auto& extension : extensions) {
        // extensionName is a char array. The view makes == compare the text instead of addresses.
        const std::string_view name = extension.extensionName;
        caps.swapchain |= name == VK_KHR_SWAPCHAIN_EXTENSION_NAME;
        caps.memoryBudget |= name == VK_EXT_MEMORY_BUDGET_EXTENSION_NAME;
        caps.rayTracingPipeline |= name == VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME;
        caps.accelerationStructure |= name == VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME;
        caps.rayQuery |= name == VK_KHR_RAY_QUERY_EXTENSION_NAME;
        caps.meshShader |= name == VK_EXT_MESH_SHADER_EXTENSION_NAME;
    }
}

// Takes the first family that offers both graphics and compute, as the device creates one queue
// for both. With none, graphicsComputeFamily stays empty and unsuitableReason rejects the GPU.
void readQueueFamilies(VkPhysicalDevice physical, GpuCapabilities& caps)
{
    const auto& vk = detail::vulkanApi();
    const auto families =
        detail::enumerateAll<VkQueueFamilyProperties>([&](std::uint32_t* count, VkQueueFamilyProperties* items) {
            vk.vkGetPhysicalDeviceQueueFamilyProperties(physical, count, items);
        });
    constexpr VkQueueFlags kGraphicsCompute = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
    for (std::uint32_t i = 0; i < families.size(); ++i) {
        // Comparing with the whole mask demands both bits; testing for non-zero would accept a
        // family that has compute alone.
        if ((families[i].queueFlags & kGraphicsCompute) == kGraphicsCompute) {
            caps.graphicsComputeFamily = i;
            // Timestamps need valid bits in this very family and a known tick length, the period
            // that readProperties stored.
            caps.timestamps = families[i].timestampValidBits > 0 && caps.timestampPeriod > 0.0f;
            break;
        }
    }
}

} // namespace

// An empty result means no physical device was reported; selectCandidate turns that into an
// exception.
std::vector<DeviceCandidate> enumerateDevices(VkInstance instance, bool requirePresent)
{
    const auto& vk = detail::vulkanApi();
    const auto physicals = detail::enumerateAll<VkPhysicalDevice>(
        [&](std::uint32_t* count, VkPhysicalDevice* items) { vk.vkEnumeratePhysicalDevices(instance, count, items); });
    std::vector<DeviceCandidate> candidates;
    candidates.reserve(physicals.size());
    for (std::uint32_t i = 0; i < physicals.size(); ++i) {
        DeviceCandidate candidate;
        candidate.physical = physicals[i];
        // The index equals the position in the returned vector. selectCandidate uses a requested
        // index as that position, and the log prints this number, so no entry may be dropped or
        // reordered.
        candidate.index = i;
        GpuCapabilities& caps = candidate.caps;
        // readProperties goes first: readFeatures needs the API version from it and
        // readQueueFamilies the timestamp period.
        readProperties(physicals[i], caps);
        readMemory(physicals[i], caps);
        readExtensions(physicals[i], caps);
        readFeatures(physicals[i], caps);
        readQueueFamilies(physicals[i], caps);
        // Combines features and limits, so it follows both reads, and it precedes
        // evaluateCandidate, which tests the mode and the image count set here.
        const BindlessSupport bindless = bindlessSupport(caps.features, caps.descriptorLimits);
        caps.bindlessMode = bindless.mode;
        caps.maxBindlessSampledImages = bindless.sampledImages;
        caps.maxBindlessSamplers = bindless.samplers;
        evaluateCandidate(candidate, requirePresent);
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

} // namespace orvane::rhi
