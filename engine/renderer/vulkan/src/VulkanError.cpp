/*
 * Turns failed Vulkan results into exceptions whose text names the call, the result and the source
 * position. DeviceLostError is a VulkanError, so a handler for it must come before one for
 * VulkanError. UnsupportedHardwareError stands apart: it carries no VkResult and a VulkanError
 * handler does not catch it.
 */
#include <orvane/rhi/VulkanError.h>

#include <fmt/format.h>

namespace orvane::rhi {

VulkanError::VulkanError(const std::string& message, VkResult result_) : std::runtime_error(message), result(result_) {}

DeviceLostError::DeviceLostError(const std::string& message) : VulkanError(message, VK_ERROR_DEVICE_LOST) {}

UnsupportedHardwareError::UnsupportedHardwareError(const std::string& message) : std::runtime_error(message) {}

UnsupportedHardwareError::UnsupportedHardwareError(const char* message) : std::runtime_error(message) {}

// The views point at string literals, so they stay valid for the whole run.
std::string_view toString(VkResult result)
{
    switch (result) {
// Stringising the enumerator keeps the case and its text identical. Add each value once: an alias
// such as VK_ERROR_OUT_OF_POOL_MEMORY_KHR repeats a case value and does not compile.
#define ORVANE_RESULT_NAME(code)                                                                                       \
    case code:                                                                                                         \
        return #code;
        ORVANE_RESULT_NAME(VK_SUCCESS)
        ORVANE_RESULT_NAME(VK_NOT_READY)
        ORVANE_RESULT_NAME(VK_TIMEOUT)
        ORVANE_RESULT_NAME(VK_EVENT_SET)
        ORVANE_RESULT_NAME(VK_EVENT_RESET)
        ORVANE_RESULT_NAME(VK_INCOMPLETE)
        ORVANE_RESULT_NAME(VK_ERROR_OUT_OF_HOST_MEMORY)
        ORVANE_RESULT_NAME(VK_ERROR_OUT_OF_DEVICE_MEMORY)
        ORVANE_RESULT_NAME(VK_ERROR_INITIALIZATION_FAILED)
        ORVANE_RESULT_NAME(VK_ERROR_DEVICE_LOST)
        ORVANE_RESULT_NAME(VK_ERROR_MEMORY_MAP_FAILED)
        ORVANE_RESULT_NAME(VK_ERROR_LAYER_NOT_PRESENT)
        ORVANE_RESULT_NAME(VK_ERROR_EXTENSION_NOT_PRESENT)
        ORVANE_RESULT_NAME(VK_ERROR_FEATURE_NOT_PRESENT)
        ORVANE_RESULT_NAME(VK_ERROR_INCOMPATIBLE_DRIVER)
        ORVANE_RESULT_NAME(VK_ERROR_TOO_MANY_OBJECTS)
        ORVANE_RESULT_NAME(VK_ERROR_FORMAT_NOT_SUPPORTED)
        ORVANE_RESULT_NAME(VK_ERROR_FRAGMENTED_POOL)
        ORVANE_RESULT_NAME(VK_ERROR_UNKNOWN)
        ORVANE_RESULT_NAME(VK_ERROR_OUT_OF_POOL_MEMORY)
        ORVANE_RESULT_NAME(VK_ERROR_INVALID_EXTERNAL_HANDLE)
        ORVANE_RESULT_NAME(VK_ERROR_FRAGMENTATION)
        ORVANE_RESULT_NAME(VK_ERROR_INVALID_OPAQUE_CAPTURE_ADDRESS)
        ORVANE_RESULT_NAME(VK_PIPELINE_COMPILE_REQUIRED)
        ORVANE_RESULT_NAME(VK_ERROR_SURFACE_LOST_KHR)
        ORVANE_RESULT_NAME(VK_ERROR_NATIVE_WINDOW_IN_USE_KHR)
        ORVANE_RESULT_NAME(VK_SUBOPTIMAL_KHR)
        ORVANE_RESULT_NAME(VK_ERROR_OUT_OF_DATE_KHR)
        ORVANE_RESULT_NAME(VK_ERROR_INCOMPATIBLE_DISPLAY_KHR)
        ORVANE_RESULT_NAME(VK_ERROR_VALIDATION_FAILED_EXT)
#undef ORVANE_RESULT_NAME
    default:
        return "VK_RESULT_UNKNOWN";
    }
}

// Unpacks Vulkan's layout of 7 bits major, 10 bits minor and 12 bits patch. For example 4206842 is
// (1 << 22) + (3 << 12) + 250 and gives "1.3.250". The mask on the major number drops the variant
// held in the top three bits.
std::string versionString(std::uint32_t packed)
{
    return fmt::format("{}.{}.{}", (packed >> 22) & 0x7Fu, (packed >> 12) & 0x3FFu, packed & 0xFFFu);
}

// Throws on every path, whatever the result, so callers must test for failure first. The text
// reads like "vkCreateFence(...) failed with VK_ERROR_DEVICE_LOST (file:line)".
void throwVulkanError(VkResult result, const char* what, std::source_location location)
{
    std::string message =
        fmt::format("{} failed with {} ({}:{})", what, toString(result), location.file_name(), location.line());
    // Device loss gets its own type so that callers can catch it apart from other failures.
    if (result == VK_ERROR_DEVICE_LOST) {
        throw DeviceLostError(message);
    }
    throw VulkanError(message, result);
}

} // namespace orvane::rhi
