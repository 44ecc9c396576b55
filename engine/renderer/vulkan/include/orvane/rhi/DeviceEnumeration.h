#pragma once

// Lists the physical GPUs of an instance as candidates with their capabilities,
// suitability and score. Queries everything afresh on each call; the loader's return
// codes are not inspected, so a failing enumeration yields an empty list. Safe to
// call from any thread while the instance lives.

#include <vector>

#include <vulkan/vulkan_core.h>

#include <orvane/rhi/DeviceCandidate.h>
#include <orvane/rhi/Export.h>

namespace orvane::rhi {

// One candidate per physical device, in the order the loader lists them.
ORVANE_RHI_API std::vector<DeviceCandidate> enumerateDevices(VkInstance instance, bool requirePresent);

} // namespace orvane::rhi
