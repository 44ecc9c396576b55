#pragma once

// The device layer's failures. Nothing in orvane::rhi returns an error code: a
// failed Vulkan call becomes a VulkanError whose message names the call, the
// result and the source position; device loss becomes DeviceLostError (also a
// VulkanError), and a machine that cannot run the engine gets
// UnsupportedHardwareError. The free functions keep no state and may be called
// from any thread.

#include <cstdint>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

#include <vulkan/vulkan_core.h>

#include <orvane/rhi/Export.h>

namespace orvane::rhi {

// A failed operation; `result` is the Vulkan code behind it.
class ORVANE_RHI_API VulkanError : public std::runtime_error {
public:
    VulkanError(const std::string& message, VkResult result);
    VkResult result;
};

// The GPU is gone for the rest of the process; `result` is always VK_ERROR_DEVICE_LOST.
class ORVANE_RHI_API DeviceLostError : public VulkanError {
public:
    explicit DeviceLostError(const std::string& message);
};

// The machine cannot run the engine (no loader, no driver, no suitable GPU).
class ORVANE_RHI_API UnsupportedHardwareError : public std::runtime_error {
public:
    explicit UnsupportedHardwareError(const std::string& message);
    explicit UnsupportedHardwareError(const char* message);
};

// The enumerant name of a core or WSI result code, "VK_RESULT_UNKNOWN" for any other
// value. The view points into static storage.
ORVANE_RHI_API std::string_view toString(VkResult result);

// "major.minor.patch" of a packed Vulkan version; the variant bits are not printed.
ORVANE_RHI_API std::string versionString(std::uint32_t packed);

// Throws "<what> failed with <result name> (<file>:<line>)": DeviceLostError for
// VK_ERROR_DEVICE_LOST, VulkanError otherwise.
[[noreturn]] ORVANE_RHI_API void throwVulkanError(VkResult result, const char* what, std::source_location location);

// Returns on VK_SUCCESS and throws for every other code, positive status codes
// such as VK_INCOMPLETE and VK_SUBOPTIMAL_KHR included: callers that expect one map
// it first. `what` is the source text of the call.
inline void check(VkResult result, const char* what, std::source_location location = std::source_location::current())
{
    if (result != VK_SUCCESS) {
        throwVulkanError(result, what, location);
    }
}

// Packed Vulkan versions the engine gates on. Everything the renderer uses is core
// Vulkan 1.3 or older.
inline constexpr std::uint32_t kVulkan10 = VK_MAKE_API_VERSION(0, 1, 0, 0);
inline constexpr std::uint32_t kRequiredVulkanVersion = VK_MAKE_API_VERSION(0, 1, 3, 0);

} // namespace orvane::rhi
