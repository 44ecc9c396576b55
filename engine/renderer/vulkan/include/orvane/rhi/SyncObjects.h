#pragma once

// Creation of the synchronisation objects the swapchain and the frame driver use:
// binary semaphores, timeline semaphores and fences, each optionally named for
// debugging tools. Creation failures throw VulkanError (device loss as
// DeviceLostError); naming failures are ignored. Safe from any thread.

#include <cstdint>

#include <orvane/rhi/DeviceHandle.h>
#include <orvane/rhi/Export.h>
#include <orvane/rhi/Fwd.h>

namespace orvane::rhi {

// `name` may be null for an unnamed object.
ORVANE_RHI_API SemaphoreHandle createBinarySemaphore(const Device& device, const char* name);
ORVANE_RHI_API SemaphoreHandle createTimelineSemaphore(const Device& device, std::uint64_t initialValue,
                                                       const char* name);
// A fence created signalled passes its first wait without a submission.
ORVANE_RHI_API FenceHandle createFence(const Device& device, bool signaled, const char* name);

} // namespace orvane::rhi
