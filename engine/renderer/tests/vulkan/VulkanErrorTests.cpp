/*
 * Checks what the device layer's errors carry and how they relate by type, and how a packed
 * version is printed. The tests make no Vulkan call themselves: call texts are plain strings and
 * result codes are handed in directly. Exceptions are caught by hand, because their fields and
 * messages are compared as well as their types.
 */
#include <orvane/rhi/VulkanError.h>

#include <source_location>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace orvane::rhi {
namespace {

TEST(VulkanErrorTest, CheckPassesSuccessAndThrowsEveryOtherCodeWithCallResultAndPosition)
{
    EXPECT_NO_THROW(check(VK_SUCCESS, "vkFoo()"));

    // Matches no VkResult enumerator, so the message is expected to fall back to a generic name.
    const auto unknown = static_cast<VkResult>(-1000999000);
    struct Case {
        VkResult result;
        const char* name;
    };
    const Case cases[] = {
        {VK_INCOMPLETE, "VK_INCOMPLETE"},
        {VK_SUBOPTIMAL_KHR, "VK_SUBOPTIMAL_KHR"},
        {VK_ERROR_OUT_OF_DEVICE_MEMORY, "VK_ERROR_OUT_OF_DEVICE_MEMORY"},
        {unknown, "VK_RESULT_UNKNOWN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Captured once and passed in, so the expected text is built from the same file and line
        // that check receives.
        const auto where = std::source_location::current();
        try {
            check(c.result, "vkQueueSubmit2(graphicsQueue_, 1, &info, fence)", where);
            ADD_FAILURE() << "no exception";
        } catch (const VulkanError& e) {
            EXPECT_EQ(e.result, c.result);
            EXPECT_EQ(std::string(e.what()),
                      fmt::format("vkQueueSubmit2(graphicsQueue_, 1, &info, fence) failed with {} ({}:{})", c.name,
                                  where.file_name(), where.line()));
        }
    }
}

TEST(VulkanErrorTest, DeviceLossIsAVulkanErrorAndUnsupportedHardwareIsNot)
{
    try {
        check(VK_ERROR_DEVICE_LOST, "vkDeviceWaitIdle(device_)");
        ADD_FAILURE() << "no exception";
    } catch (const VulkanError& e) {
        EXPECT_NE(dynamic_cast<const DeviceLostError*>(&e), nullptr);
        EXPECT_EQ(e.result, VK_ERROR_DEVICE_LOST);
        EXPECT_TRUE(std::string(e.what()).starts_with("vkDeviceWaitIdle(device_) failed with VK_ERROR_DEVICE_LOST ("));
    }

    const DeviceLostError copy = DeviceLostError("lost");
    EXPECT_EQ(copy.result, VK_ERROR_DEVICE_LOST);

    bool caughtAsRuntimeError = false;
    try {
        // The VulkanError handler stands first, so a type derived from it would land there and
        // fail the test.
        throw UnsupportedHardwareError("no GPU");
    } catch (const VulkanError&) {
        ADD_FAILURE() << "UnsupportedHardwareError must not be a VulkanError";
    } catch (const std::runtime_error& e) {
        caughtAsRuntimeError = std::string(e.what()) == "no GPU";
    }
    EXPECT_TRUE(caughtAsRuntimeError);
}

TEST(VulkanErrorTest, VersionStringPrintsMajorMinorPatchWithoutVariant)
{
    struct Case {
        std::uint32_t packed;
        const char* text;
    };
    // Major starts at bit 22 and minor at bit 12, so 0x404000 is (1 << 22) + (4 << 12) with patch
    // 0. The last row sets variant 7 in the top three bits, which must not leak into the major
    // number.
    const Case cases[] = {
        {0x404000, "1.4.0"},
        {VK_MAKE_API_VERSION(0, 1, 3, 280), "1.3.280"},
        {VK_MAKE_API_VERSION(0, 1, 0, 0), "1.0.0"},
        {VK_MAKE_API_VERSION(7, 1, 3, 239), "1.3.239"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(versionString(c.packed), c.text);
    }
}

} // namespace
} // namespace orvane::rhi
