// Keeps the Vulkan drivers loaded for the whole life of a test process built with
// AddressSanitizer.
//
// The Vulkan loader opens the drivers when an instance is made and closes them when
// it is destroyed. Mesa's lavapipe keeps a block from its one-time CPU detection for
// the life of the process (on AMD processors, a mask per L3 cache); once the driver is
// closed nothing points at that block and no loaded module names the frame that made
// it, so LeakSanitizer reports it at exit in every process that made a device, and no
// suppression can match it. Before main, this makes one instance and marks every
// library that instance opened (the drivers, their implicit layers and what they
// need) never to be unloaded: what a driver keeps for the process stays reachable from
// its own globals, while a block nobody points at is still reported. orvane_tests()
// links it into every test program of such a build, as objects, so that this
// initialiser is not dropped from the link; it costs one instance per process.

#include "VulkanLibraries.h"

namespace orvane::test {
namespace {

bool anchorVulkanDrivers()
{
    const PFN_vkGetInstanceProcAddr entry = openVulkanLoader();
    if (entry == nullptr) {
        return false;
    }
    const std::set<std::string> before = loadedLibraries();
    const VkInstance instance = createPlainInstance(entry);
    if (instance == VK_NULL_HANDLE) {
        return false;
    }
    for (const std::string& path : loadedLibraries()) {
        if (!before.contains(path)) {
            dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }
    }
    destroyInstance(entry, instance);
    return true;
}

[[maybe_unused]] const bool kVulkanDriversAnchored = anchorVulkanDrivers();

} // namespace
} // namespace orvane::test
