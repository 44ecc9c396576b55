#pragma once

// The GPUs a device could be created on, and the rules that say which can run the
// engine, how good each is and which one is chosen. The rules work on capability
// records only, so they hold the same for real and made-up devices. selectCandidate
// throws UnsupportedHardwareError with the user-facing reason; the other functions
// cannot fail. No shared state.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <vulkan/vulkan_core.h>

#include <orvane/rhi/Export.h>
#include <orvane/rhi/GpuCapabilities.h>

namespace orvane::rhi {

struct DeviceCandidate {
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    std::uint32_t index = 0;  // position in the loader's enumeration
    GpuCapabilities caps;
    bool suitable = false;
    std::string reason;  // why the GPU cannot be used; empty when suitable
    std::int64_t score = 0;
};

// Why `caps` cannot run the engine, first failing rule first; empty when it can.
ORVANE_RHI_API std::string unsuitableReason(const GpuCapabilities& caps, bool requirePresent);

// A weight by device type (discrete above integrated above virtual above software)
// plus the device-local memory in whole MiB. Computed for unsuitable GPUs too.
ORVANE_RHI_API std::int64_t deviceScore(const GpuCapabilities& caps);

// Fills `suitable`, `reason` and `score` from the candidate's capabilities.
ORVANE_RHI_API void evaluateCandidate(DeviceCandidate& candidate, bool requirePresent);

// The position of the chosen candidate: the explicit index when given (never a
// fallback to another GPU), otherwise the highest-scoring suitable one, the
// earliest on a tie. Throws UnsupportedHardwareError when there is no candidate,
// the index is out of range, the indexed GPU is unsuitable or none is suitable.
ORVANE_RHI_API std::size_t selectCandidate(std::span<const DeviceCandidate> candidates,
                                           std::optional<std::uint32_t> index);

} // namespace orvane::rhi
