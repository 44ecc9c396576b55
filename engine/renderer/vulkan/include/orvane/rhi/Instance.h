#pragma once

// The process's Vulkan instance. Construction refuses a loader older than Vulkan
// 1.3, enables the required instance extensions (throwing when one is missing), the
// optional ones that exist, VK_EXT_debug_utils whenever the loader offers it, and on
// request the Khronos validation layer with a messenger that logs its warnings and
// errors on category "Vulkan". Failures throw UnsupportedHardwareError or
// VulkanError. Devices created from an instance must be destroyed before it.
// Construction and destruction belong to one thread; the accessors are const and may
// be read from any thread, and the messenger may log from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vulkan/vulkan_core.h>

#include <orvane/rhi/Export.h>

namespace orvane::rhi {

struct InstanceConfig {
    std::string applicationName = "Orvane";
    bool validation = false;
    std::vector<std::string> requiredExtensions;  // the window-surface extensions when presenting
    std::vector<std::string> optionalExtensions;
    // What the loader offers (availableExtensions()) when the caller has asked it
    // already: taken as it is rather than asked for again.
    std::optional<std::vector<std::string>> offeredExtensions;
};

class ORVANE_RHI_API Instance {
public:
    explicit Instance(const InstanceConfig& config);
    ~Instance();

    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    VkInstance handle() const { return instance_; }
    // Sorted byte-wise, without duplicates.
    const std::vector<std::string>& enabledExtensions() const { return extensions_; }
    std::uint32_t loaderVersion() const { return loaderVersion_; }
    bool validationEnabled() const { return validation_; }
    bool debugUtilsEnabled() const { return debugUtils_; }
    bool isExtensionEnabled(std::string_view name) const;

    // Every instance extension the loader offers, in the loader's order.
    static std::vector<std::string> availableExtensions();
    // The loader's packed instance version; 1.0 when it does not answer.
    static std::uint32_t queryLoaderVersion();

private:
    VkInstance instance_ = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
    std::vector<std::string> extensions_;
    std::uint32_t loaderVersion_ = 0;
    bool validation_ = false;
    bool debugUtils_ = false;
};

// Throws UnsupportedHardwareError with the loader message when `loaderVersion` is
// below Vulkan 1.3; the first step of every instance construction.
ORVANE_RHI_API void checkLoaderVersion(std::uint32_t loaderVersion);

} // namespace orvane::rhi
