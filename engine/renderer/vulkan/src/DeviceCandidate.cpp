/*
 * Judges GPUs from their recorded capabilities and picks one, without calling Vulkan.
 * evaluateCandidate fills in reason, suitability and score for a candidate; selectCandidate relies
 * on those fields, so it has to come second. Suitability is a hard condition, while the score
 * merely ranks the GPUs that meet it.
 */
#include <orvane/rhi/DeviceCandidate.h>

#include <utility>

#include <fmt/format.h>

#include <orvane/rhi/VulkanError.h>

namespace orvane::rhi {

std::string unsuitableReason(const GpuCapabilities& caps, bool requirePresent)
{
    // The first failed test supplies the reason. The version comes first because older devices
    // have their 1.3 features recorded as absent, and naming a missing feature would hide the real
    // cause.
    if (caps.apiVersion < kRequiredVulkanVersion) {
        return fmt::format("supports Vulkan {} (1.3 required)", versionString(caps.apiVersion));
    }
    if (!caps.graphicsComputeFamily) {
        return "no graphics+compute queue family";
    }
    if (requirePresent && !caps.swapchain) {
        return "VK_KHR_swapchain not supported";
    }
    const std::pair<bool, const char*> required[] = {
        {caps.features.dynamicRendering, "dynamicRendering"},
        {caps.features.synchronization2, "synchronization2"},
        {caps.features.timelineSemaphore, "timelineSemaphore"},
        {caps.features.shaderDemoteToHelperInvocation, "shaderDemoteToHelperInvocation"},
    };
    for (const auto& [present, name] : required) {
        if (!present) {
            return fmt::format("missing required feature {}", name);
        }
    }
    // Fallback shaders bind a fixed number of sampled images; fewer would not bind.
    if (caps.bindlessMode == BindlessMode::Fallback && caps.maxBindlessSampledImages < kFallbackSampledImages) {
        return fmt::format("no descriptor indexing and only {} sampled images per shader stage ({} required)",
                           caps.maxBindlessSampledImages, kFallbackSampledImages);
    }
    // Empty means suitable; evaluateCandidate depends on that.
    return {};
}

std::int64_t deviceScore(const GpuCapabilities& caps)
{
    std::int64_t weight = 1'000;
    switch (caps.type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        weight = 1'000'000;
        break;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        weight = 500'000;
        break;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        weight = 100'000;
        break;
    default:
        break;
    }
    // The type outweighs ordinary memory sizes, which decide between GPUs of one type. A discrete
    // GPU with 8 GiB scores 1,000,000 + 8192 = 1,008,192, an integrated one with 32 GiB 500,000 +
    // 32,768 = 532,768.
    return weight + static_cast<std::int64_t>(caps.deviceLocalBytes >> 20);
}

void evaluateCandidate(DeviceCandidate& candidate, bool requirePresent)
{
    candidate.reason = unsuitableReason(candidate.caps, requirePresent);
    candidate.suitable = candidate.reason.empty();
    candidate.score = deviceScore(candidate.caps);
}

std::size_t selectCandidate(std::span<const DeviceCandidate> candidates, std::optional<std::uint32_t> index)
{
    if (candidates.empty()) {
        throw UnsupportedHardwareError("no Vulkan physical devices found");
    }
    // An explicit index is binding: if it is out of range or names an unsuitable GPU this throws,
    // and no other GPU is tried in its place.
    if (index) {
        if (*index >= candidates.size()) {
            throw UnsupportedHardwareError(
                fmt::format("GPU index {} requested but only {} device(s) exist", *index, candidates.size()));
        }
        const DeviceCandidate& chosen = candidates[*index];
        if (!chosen.suitable) {
            throw UnsupportedHardwareError(
                fmt::format("requested GPU {} ({}) is unsuitable: {}", *index, chosen.caps.name, chosen.reason));
        }
        return *index;
    }
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // The strict comparison keeps the earlier GPU on a tie, so two identical cards always
        // resolve to the lower index.
        if (candidates[i].suitable && (!best || candidates[i].score > candidates[*best].score)) {
            best = i;
        }
    }
    if (!best) {
        std::string message = "no GPU satisfies Orvane's requirements (Vulkan 1.3 + dynamic rendering, "
                              "synchronization2, timeline semaphores):";
        // Each GPU is listed with its own reason, so that the message alone shows why every one
        // was turned down.
        for (const auto& candidate : candidates) {
            message += fmt::format("\n  [{}] {} ({}): {}", candidate.index, candidate.caps.name,
                                   candidate.caps.driverName, candidate.reason);
        }
        throw UnsupportedHardwareError(message);
    }
    return *best;
}

} // namespace orvane::rhi
