#pragma once

// Names the device layer's main types without defining them (and without the Vulkan
// headers), for headers of the floors above that only pass them by pointer or
// reference or store a bindless mode. Include the type's own header where its
// members are used. Declarations only.

#include <cstdint>

namespace orvane::rhi {

class Device;
class Instance;
class Swapchain;
struct GpuCapabilities;
enum class BindlessMode : std::uint8_t;
enum class PresentPolicy : std::uint32_t;
enum class SwapchainStatus : std::uint32_t;

} // namespace orvane::rhi
