#pragma once

// What one physical GPU offers, as the device layer reads it: identity, memory,
// limits, the features the engine needs and whether it supports a full bindless
// texture table. A plain, copyable record; GPU selection rules and device reports
// work on it alone, so they can be exercised with made-up records.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <vulkan/vulkan_core.h>

#include <orvane/rhi/Export.h>

namespace orvane::rhi {

// How shaders reach the scene's textures. Full: one update-after-bind,
// partially-bound array indexed non-uniformly (needs descriptor indexing).
// Fallback: one texture array per class of texture, which shaders index by layer,
// and the images a pass owns bound to the pass directly.
enum class BindlessMode : std::uint8_t {
    Full = 0,
    Fallback = 1,
};

// "Full" or "Fallback".
ORVANE_RHI_API std::string_view toString(BindlessMode mode);

// Sampled images per stage that shaders built for the fallback mode bind: the
// table's three class arrays and the ten images of a pass's own set, with room to
// spare.
inline constexpr std::uint32_t kFallbackSampledImages = 16;
// Per-stage resources left for set 0 (frame data, samplers) beside the sampled
// images.
inline constexpr std::uint32_t kFallbackReservedResources = 16;

// Features read from the device's feature chain that decide suitability and the
// bindless mode.
struct GpuFeatureSupport {
    // Required.
    bool dynamicRendering = false;
    bool synchronization2 = false;
    bool timelineSemaphore = false;
    bool shaderDemoteToHelperInvocation = false;
    // All six together give BindlessMode::Full.
    bool descriptorIndexing = false;
    bool runtimeDescriptorArray = false;
    bool descriptorBindingPartiallyBound = false;
    bool descriptorBindingSampledImageUpdateAfterBind = false;
    bool descriptorBindingUpdateUnusedWhilePending = false;
    bool shaderSampledImageArrayNonUniformIndexing = false;
};

// Descriptor limits behind the bindless capacities.
struct DescriptorLimits {
    std::uint32_t perStageSampledImages = 0;  // maxPerStageDescriptorSampledImages
    std::uint32_t perStageResources = 0;      // maxPerStageResources
    std::uint32_t setSampledImages = 0;       // maxDescriptorSetSampledImages
    std::uint32_t perStageSamplers = 0;       // maxPerStageDescriptorSamplers
    std::uint32_t setSamplers = 0;            // maxDescriptorSetSamplers
    std::uint32_t updateAfterBindPerStageSampledImages = 0;
    std::uint32_t updateAfterBindSetSampledImages = 0;
    std::uint32_t updateAfterBindPerStageSamplers = 0;
    std::uint32_t updateAfterBindSetSamplers = 0;
};

struct BindlessSupport {
    BindlessMode mode = BindlessMode::Fallback;
    std::uint32_t sampledImages = 0;
    std::uint32_t samplers = 0;
};

// Full mode takes the update-after-bind limits; fallback mode takes the smallest of
// the per-stage sampled images, the per-stage resources less the reserve and the
// per-set sampled images.
ORVANE_RHI_API BindlessSupport bindlessSupport(const GpuFeatureSupport& features, const DescriptorLimits& limits);

struct GpuCapabilities {
    std::string name;
    std::string driverName;
    std::string driverInfo;
    std::uint32_t apiVersion = 0;
    std::uint32_t vendorId = 0;
    std::uint32_t deviceId = 0;
    std::array<std::uint8_t, VK_UUID_SIZE> pipelineCacheUuid{}; // which pipeline cache contents the driver takes
    VkPhysicalDeviceType type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
    std::uint64_t deviceLocalBytes = 0;  // all device-local heaps together
    bool timestamps = false;             // the graphics+compute family can time work
    float timestampPeriod = 0.0f;        // nanoseconds per tick
    bool anisotropy = false;
    float maxAnisotropy = 1.0f;
    std::uint32_t maxImageDimension2D = 4096;
    std::uint32_t maxImageArrayLayers = 256;
    bool memoryBudget = false;           // VK_EXT_memory_budget offered
    bool swapchain = false;              // offered; on a created device: enabled
    bool rayTracingPipeline = false;     // offered, never enabled
    bool accelerationStructure = false;  // offered, never enabled
    bool rayQuery = false;               // offered, never enabled
    bool meshShader = false;             // offered, never enabled
    std::uint32_t maxPushConstantsSize = 0;
    std::uint32_t maxBindlessSampledImages = 0;
    std::uint32_t maxBindlessSamplers = 0;
    BindlessMode bindlessMode = BindlessMode::Fallback;
    // The first queue family with both graphics and compute; none makes the GPU unusable.
    std::optional<std::uint32_t> graphicsComputeFamily;
    GpuFeatureSupport features;
    DescriptorLimits descriptorLimits;

    // "integrated GPU", "discrete GPU", "virtual GPU", "CPU (software)" or "other".
    ORVANE_RHI_API std::string typeName() const;
};

} // namespace orvane::rhi
