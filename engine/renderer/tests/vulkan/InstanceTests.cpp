/*
 * Checks how an instance is created: which extensions end up enabled, what is logged, and which
 * shortfalls raise UnsupportedHardwareError. A test fills an InstanceConfig, constructs an
 * Instance from it and reads the outcome from the accessors, the log or the exception. Results
 * depend on the installed loader, except in the version check, which is given made-up version
 * numbers. ScopedEnvironment changes the environment of the whole process, so its effect must be
 * undone before other tests run.
 */
#include <orvane/rhi/Instance.h>
#include <orvane/rhi/VulkanError.h>

#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <orvane/core/Platform.h>
#include <orvane/test/LogCapture.h>
#include <orvane/test/TempDir.h>

#include "VulkanTestSupport.h"

namespace orvane::rhi {
namespace {

TEST(InstanceTest, ValidatedInstanceLogsLoaderVersionValidationAndExtensionCount)
{
    // Starts before the instance is made, since the line compared below is logged during creation.
    orvane::test::LogCapture log;
    const auto instance = test::makeValidatedInstance();
    ASSERT_TRUE(instance);

    EXPECT_NE(instance->handle(), VK_NULL_HANDLE);
    EXPECT_GE(instance->loaderVersion(), kRequiredVulkanVersion);
    EXPECT_EQ(instance->loaderVersion(), Instance::queryLoaderVersion());
    EXPECT_EQ(instance->enabledExtensions(), std::vector<std::string>{"VK_EXT_debug_utils"});
    EXPECT_EQ(log.texts(LogLevel::Info, "Vulkan"),
              std::vector<std::string>{fmt::format("instance created (loader {}, validation on, 1 extensions)",
                                                   versionString(instance->loaderVersion()))});
}

TEST(InstanceTest, ExtensionsAreEnabledOnceSortedAndOptionalOnesOnlyWhenPresent)
{
    InstanceConfig config;
    config.requiredExtensions = {"VK_KHR_surface", "VK_KHR_surface"};
    // One optional name is unknown and another is already required. The unknown one is dropped
    // without an error and the repeated one adds nothing, so with the debug utils three sorted
    // names remain.
    config.optionalExtensions = {"VK_ORVANE_not_an_extension", "VK_KHR_surface", "VK_KHR_get_surface_capabilities2"};
    const Instance instance(config);

    EXPECT_FALSE(instance.validationEnabled());
    EXPECT_TRUE(instance.debugUtilsEnabled());  // on without validation too
    EXPECT_EQ(instance.enabledExtensions(),
              (std::vector<std::string>{"VK_EXT_debug_utils", "VK_KHR_get_surface_capabilities2", "VK_KHR_surface"}));
    EXPECT_TRUE(instance.isExtensionEnabled("VK_KHR_surface"));
    EXPECT_FALSE(instance.isExtensionEnabled("VK_ORVANE_not_an_extension"));

    const auto available = Instance::availableExtensions();
    EXPECT_NE(std::find(available.begin(), available.end(), "VK_KHR_surface"), available.end());
}

TEST(InstanceTest, MissingRequiredExtensionIsNamed)
{
    InstanceConfig config;
    // The first name is available and the second is not, so the message must pick out the one that
    // is missing.
    config.requiredExtensions = {"VK_KHR_surface", "VK_ORVANE_missing"};
    try {
        const Instance instance(config);
        ADD_FAILURE() << "no exception";
    } catch (const UnsupportedHardwareError& e) {
        EXPECT_EQ(std::string(e.what()), "required Vulkan instance extension VK_ORVANE_missing is not available");
    }
}

// The caller's list of what the loader offers is what the instance goes by: the
// loader is not asked again.
TEST(InstanceTest, AnOfferTheCallerListedIsTakenAsItIs)
{
    InstanceConfig config;
    config.requiredExtensions = {"VK_KHR_surface"};
    // This offer has no debug utils, which the instance otherwise enables without being asked, so
    // they must be left out and creation must still succeed.
    config.offeredExtensions = std::vector<std::string>{"VK_KHR_surface"};
    const Instance instance(config);
    EXPECT_EQ(instance.enabledExtensions(), std::vector<std::string>{"VK_KHR_surface"})
        << "no debug utils: the offer leaves them out";

    // The loader has it, the offer does not.
    config.requiredExtensions.emplace_back("VK_KHR_get_surface_capabilities2");
    EXPECT_THROW(Instance{config}, UnsupportedHardwareError);
}

TEST(InstanceTest, LoaderBelowVulkan13IsRefusedWithItsVersion)
{
    // 1.3.0 is the lowest version accepted. Below, 1.2.198 is refused in spite of its high patch
    // number, and the patch number appears in the message.
    EXPECT_NO_THROW(checkLoaderVersion(VK_MAKE_API_VERSION(0, 1, 3, 0)));
    try {
        checkLoaderVersion(VK_MAKE_API_VERSION(0, 1, 2, 198));
        ADD_FAILURE() << "no exception";
    } catch (const UnsupportedHardwareError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Orvane requires a Vulkan 1.3 loader, but the installed loader only supports Vulkan 1.2.198. "
                  "Update the Vulkan runtime / GPU driver.");
    }
}

// Restores an environment variable when the test ends.
class ScopedEnvironment {
public:
    // The old value is read in the initialiser list, before the body overwrites it. An empty
    // optional means that the variable was not set.
    ScopedEnvironment(const char* name, const std::string& value)
        : name_(name),
          old_(platform::environmentVariable(name))
    {
        platform::setEnvironmentVariable(name, value);
    }
    ~ScopedEnvironment()
    {
        // An unset variable is removed again instead of being set to an empty string, because the
        // two states can differ for whoever reads it.
        if (old_) {
            platform::setEnvironmentVariable(name_, *old_);
        } else {
            platform::unsetEnvironmentVariable(name_);
        }
    }
    // A copy would restore the variable a second time, and possibly too early.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive this object; a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(InstanceTest, ValidationWithoutTheLayerWarnsOnceAndRunsWithoutIt)
{
    // The loader looks for explicit layers only in this (empty) folder.
    orvane::test::TempDir layers;
    // Declared after the folder and therefore destroyed first, so the variable stops pointing at
    // the folder before the TempDir goes. It must be set before the instance is created, when the
    // loader looks for layers.
    const ScopedEnvironment layerPath("VK_LAYER_PATH", layers.path().string());
    orvane::test::LogCapture log;

    InstanceConfig config;
    config.validation = true;
    const Instance instance(config);

    EXPECT_FALSE(instance.validationEnabled());
    EXPECT_EQ(log.texts(LogLevel::Warn, "Vulkan"),
              std::vector<std::string>{"validation requested but VK_LAYER_KHRONOS_validation is not installed"});
    const auto info = log.texts(LogLevel::Info, "Vulkan");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_NE(info[0].find("validation off"), std::string::npos);
}

} // namespace
} // namespace orvane::rhi
