/*
 * Derives from a GPU's features and limits how many textures and samplers shaders can index, and
 * provides display names for the mode and the GPU type. It works on recorded values alone and
 * makes no Vulkan calls.
 */
#include <orvane/rhi/GpuCapabilities.h>

#include <algorithm>

namespace orvane::rhi {

std::string_view toString(BindlessMode mode)
{
    return mode == BindlessMode::Full ? "Full" : "Fallback";
}

BindlessSupport bindlessSupport(const GpuFeatureSupport& f, const DescriptorLimits& limits)
{
    // All six are needed together; a single missing one selects Fallback, whatever the limits say.
    const bool full = f.descriptorIndexing && f.runtimeDescriptorArray && f.descriptorBindingPartiallyBound &&
                      f.descriptorBindingSampledImageUpdateAfterBind && f.descriptorBindingUpdateUnusedWhilePending &&
                      f.shaderSampledImageArrayNonUniformIndexing;
    if (full) {
        // A descriptor has to fit both the per-stage and the per-set limit, so the smaller one
        // counts.
        return {BindlessMode::Full,
                std::min(limits.updateAfterBindPerStageSampledImages, limits.updateAfterBindSetSampledImages),
                std::min(limits.updateAfterBindPerStageSamplers, limits.updateAfterBindSetSamplers)};
    }
    // Without descriptor indexing the update-after-bind limits mean nothing (some
    // drivers still report large ones), so the plain limits decide.
    const std::uint32_t resources = limits.perStageResources > kFallbackReservedResources
                                        ? limits.perStageResources - kFallbackReservedResources
                                        : 0;
    // The subtraction above is guarded because an unsigned result below zero would wrap to a huge
    // count. The tightest limit wins: 1000 per stage, 200 resources left and 500 per set give 200
    // images.
    const std::uint32_t images = std::min({limits.perStageSampledImages, resources, limits.setSampledImages});
    return {BindlessMode::Fallback, images, std::min(limits.perStageSamplers, limits.setSamplers)};
}

std::string GpuCapabilities::typeName() const
{
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return "integrated GPU";
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return "discrete GPU";
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return "virtual GPU";
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return "CPU (software)";
    default:
        return "other";
    }
}

} // namespace orvane::rhi
