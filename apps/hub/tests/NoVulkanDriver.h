#pragma once

// While it lives, the Vulkan loader finds no driver: the application context then
// has no renderer (and says why), so windows and dialogs keep their drawn pictures
// and nothing draws through Vulkan.

#include <optional>

#include <orvane/test/ScopedVariable.h>

namespace orvane::app {

struct NoVulkanDriver {
    test::ScopedVariable drivers{"VK_ICD_FILENAMES", "/nonexistent/orvane-missing-icd.json"};
    test::ScopedVariable newerDrivers{"VK_DRIVER_FILES", std::nullopt};
};

} // namespace orvane::app
