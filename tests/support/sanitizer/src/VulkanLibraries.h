#pragma once

// What the Vulkan driver anchor and its test share: the Vulkan loader opened
// directly (the programs carry no Vulkan prototypes) and the libraries loaded in the
// process, by path.

#include <set>
#include <string>

#include <dlfcn.h>
#include <link.h>
#include <vulkan/vulkan.h>

namespace orvane::test {

inline std::set<std::string> loadedLibraries()
{
    std::set<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* library, std::size_t, void* found) {
            if (library->dlpi_name != nullptr && library->dlpi_name[0] != '\0') {
                static_cast<std::set<std::string>*>(found)->insert(library->dlpi_name);
            }
            return 0;
        },
        &paths);
    return paths;
}

// The loader's entry point, or null without a Vulkan loader. The loader stays open.
inline PFN_vkGetInstanceProcAddr openVulkanLoader()
{
    void* loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    if (loader == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr"));
}

// An instance without layers or extensions, or VK_NULL_HANDLE when none can be made.
inline VkInstance createPlainInstance(PFN_vkGetInstanceProcAddr entry)
{
    const auto create = reinterpret_cast<PFN_vkCreateInstance>(entry(VK_NULL_HANDLE, "vkCreateInstance"));
    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &application;
    VkInstance instance = VK_NULL_HANDLE;
    if (create == nullptr || create(&info, nullptr, &instance) != VK_SUCCESS) {
        return VK_NULL_HANDLE;
    }
    return instance;
}

inline void destroyInstance(PFN_vkGetInstanceProcAddr entry, VkInstance instance)
{
    reinterpret_cast<PFN_vkDestroyInstance>(entry(instance, "vkDestroyInstance"))(instance, nullptr);
}

} // namespace orvane::test
