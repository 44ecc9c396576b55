/*
 * Creates the Vulkan instance after checking the loader version and the required extensions, and
 * routes validation messages to the engine's log. The constructor settles extensions and layers
 * first, then creates the instance and, when validation and debug utils are both on, a messenger.
 * The destructor undoes this in reverse order. Requirements the machine cannot meet throw
 * UnsupportedHardwareError, whereas missing optional extensions or a missing validation layer do
 * not stop creation.
 */
#include <orvane/rhi/Instance.h>

#include <algorithm>

#include <fmt/format.h>

#include <orvane/core/Log.h>
#include <orvane/rhi/VulkanError.h>

#include "VulkanLoader.h"

namespace orvane::rhi {
namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";
constexpr const char* kDebugUtils = VK_EXT_DEBUG_UTILS_EXTENSION_NAME;
constexpr std::uint32_t kEngineVersion = VK_MAKE_API_VERSION(0, 0, 1, 0);

// The driver may call this on any thread; it only touches the logger.
VKAPI_ATTR VkBool32 VKAPI_CALL logValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                    VkDebugUtilsMessageTypeFlagsEXT,
                                                    const VkDebugUtilsMessengerCallbackDataEXT* data, void*)
{
    const char* text = (data != nullptr && data->pMessage != nullptr) ? data->pMessage : "(null)";
    LogLevel level = LogLevel::Trace;
    // Tested from the most severe down; whatever matches none of the three is logged as Trace.
    if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0) {
        level = LogLevel::Error;
    } else if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) != 0) {
        level = LogLevel::Warn;
    } else if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT) != 0) {
        level = LogLevel::Debug;
    }
    // The message is passed as an argument and not as the format string, since it may contain
    // braces.
    log::write(level, "Vulkan", "{}", text);
    // VK_FALSE lets the Vulkan call that triggered the message proceed; VK_TRUE would make it
    // fail.
    return VK_FALSE;
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool validationLayerInstalled()
{
    const auto& vk = detail::vulkanApi();
    const auto layers = detail::enumerateAll<VkLayerProperties>(
        [&](std::uint32_t* count, VkLayerProperties* items) { vk.vkEnumerateInstanceLayerProperties(count, items); });
    return std::any_of(layers.begin(), layers.end(), [](const VkLayerProperties& layer) {
        // The view compares the text; comparing the array with the constant directly would compare
        // addresses.
        return std::string_view(layer.layerName) == kValidationLayer;
    });
}

} // namespace

// Takes the version as a parameter, so the rule can be checked without a loader of that version.
void checkLoaderVersion(std::uint32_t loaderVersion)
{
    if (loaderVersion < kRequiredVulkanVersion) {
        throw UnsupportedHardwareError(
            fmt::format("Orvane requires a Vulkan 1.3 loader, but the installed loader only supports Vulkan {}. "
                        "Update the Vulkan runtime / GPU driver.",
                        versionString(loaderVersion)));
    }
}

std::vector<std::string> Instance::availableExtensions()
{
    const auto& vk = detail::vulkanApi();
    const auto properties =
        detail::enumerateAll<VkExtensionProperties>([&](std::uint32_t* count, VkExtensionProperties* items) {
            // The null layer name asks for what the loader and its implicit layers offer, not for
            // one layer's extensions.
            vk.vkEnumerateInstanceExtensionProperties(nullptr, count, items);
        });
    std::vector<std::string> names;
    names.reserve(properties.size());
    for (const auto& property : properties) {
        names.emplace_back(property.extensionName);
    }
    return names;
}

std::uint32_t Instance::queryLoaderVersion()
{
    const auto& vk = detail::vulkanApi();
    // A Vulkan 1.0 loader does not have vkEnumerateInstanceVersion, so a null pointer there means
    // version 1.0.
    std::uint32_t version = kVulkan10;
    if (vk.vkEnumerateInstanceVersion != nullptr) {
        vk.vkEnumerateInstanceVersion(&version);
    }
    return version;
}

Instance::Instance(const InstanceConfig& config)
{
    const auto& vk = detail::vulkanApi();
    loaderVersion_ = queryLoaderVersion();
    checkLoaderVersion(loaderVersion_);

    // offeredExtensions, when set, replaces the loader's list entirely, so the selection below can
    // run on a given set.
    const std::vector<std::string> available =
        config.offeredExtensions ? *config.offeredExtensions : availableExtensions();
    for (const auto& name : config.requiredExtensions) {
        if (!contains(available, name)) {
            throw UnsupportedHardwareError(fmt::format("required Vulkan instance extension {} is not available", name));
        }
        extensions_.push_back(name);
    }
    // Optional names that are not available are skipped without a message; isExtensionEnabled
    // tells afterwards whether one was taken.
    for (const auto& name : config.optionalExtensions) {
        if (contains(available, name)) {
            extensions_.push_back(name);
        }
    }
    // Always on when offered: object names and command labels depend on it.
    debugUtils_ = contains(available, kDebugUtils);
    if (debugUtils_) {
        extensions_.emplace_back(kDebugUtils);
    }
    // A name can arrive twice, for instance debug utils listed as required and then added above.
    // std::unique drops only adjacent duplicates, hence the sort.
    std::sort(extensions_.begin(), extensions_.end());
    extensions_.erase(std::unique(extensions_.begin(), extensions_.end()), extensions_.end());

    std::vector<const char*> layers;
    if (config.validation) {
        if (validationLayerInstalled()) {
            layers.push_back(kValidationLayer);
            validation_ = true;
        } else {
            log::warn("Vulkan", "validation requested but {} is not installed", kValidationLayer);
        }
    }

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = config.applicationName.c_str();
    app.applicationVersion = kEngineVersion;
    app.pEngineName = "Orvane Engine";
    app.engineVersion = kEngineVersion;
    // The highest Vulkan version the application means to use, not the one the loader reported,
    // which may be newer.
    app.apiVersion = kRequiredVulkanVersion;

    VkDebugUtilsMessengerCreateInfoEXT dbg{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    // Info and verbose messages are not requested. If the mask is widened, the callback logs them
    // as Debug and Trace.
    dbg.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    dbg.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                      VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    dbg.pfnUserCallback = logValidationMessage;
    // The messenger needs the layer as a source of messages and the extension for its entry
    // points. `validation_` is true only if the layer was found.
    const bool messenger = validation_ && debugUtils_;

    // These pointers refer to the strings in extensions_, so they are taken after sorting and the
    // list must not change before vkCreateInstance returns.
    std::vector<const char*> extensionNames;
    extensionNames.reserve(extensions_.size());
    for (const auto& name : extensions_) {
        extensionNames.push_back(name.c_str());
    }

    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    // Chained so that instance creation and destruction are validated too.
    info.pNext = messenger ? &dbg : nullptr;
    info.pApplicationInfo = &app;
    info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
    info.ppEnabledLayerNames = layers.data();
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensionNames.size());
    info.ppEnabledExtensionNames = extensionNames.data();

    const VkResult created = vk.vkCreateInstance(&info, nullptr, &instance_);
    // Handled apart from check() so that this case is reported as unsupported hardware and not as
    // a failed call.
    if (created == VK_ERROR_INCOMPATIBLE_DRIVER) {
        throw UnsupportedHardwareError(fmt::format("no Vulkan driver supports Vulkan {} (vkCreateInstance: {})",
                                                   versionString(kRequiredVulkanVersion), toString(created)));
    }
    check(created, "created");

    if (messenger) {
        // An extension function, so its address has to be asked for with the finished instance. If
        // none comes back, the instance is kept and runs without a messenger.
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vk.vkGetInstanceProcAddr(instance_, "vkCreateDebugUtilsMessengerEXT"));
        if (create != nullptr) {
            try {
                check(create(instance_, &dbg, nullptr, &messenger_), "create(instance_, &dbg, nullptr, &messenger_)");
            } catch (...) {
                // The destructor does not run for a half-built instance.
                vk.vkDestroyInstance(instance_, nullptr);
                throw;
            }
        }
    }

    log::info("Vulkan", "instance created (loader {}, validation {}, {} extensions)", versionString(loaderVersion_),
              validation_ ? "on" : "off", extensions_.size());
}

Instance::~Instance()
{
    const auto& vk = detail::vulkanApi();
    // The messenger belongs to the instance and has to go first. Its destroy function is looked up
    // again, as the constructor does not store it.
    if (messenger_ != VK_NULL_HANDLE) {
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vk.vkGetInstanceProcAddr(instance_, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy != nullptr) {
            destroy(instance_, messenger_, nullptr);
        }
    }
    if (instance_ != VK_NULL_HANDLE) {
        vk.vkDestroyInstance(instance_, nullptr);
    }
}

// Reports what was enabled, not what the loader offers. Debug utils can be in the list without
// having been requested.
bool Instance::isExtensionEnabled(std::string_view name) const
{
    return std::find(extensions_.begin(), extensions_.end(), name) != extensions_.end();
}

} // namespace orvane::rhi
