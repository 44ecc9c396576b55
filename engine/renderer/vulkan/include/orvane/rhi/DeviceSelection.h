#pragma once

// Which GPU a device is created on: an explicit position in the loader's list, or
// the best suitable one, and whether it must present to windows. Plain data without
// the Vulkan headers, so the renderer's configuration can carry it; the rules that
// apply it are in DeviceCandidate.h.

#include <cstdint>
#include <optional>

namespace orvane::rhi {

struct DeviceSelection {
    std::optional<std::uint32_t> index;  // absent: the best suitable GPU
    bool requirePresent = false;         // the device must present to windows
};

} // namespace orvane::rhi
