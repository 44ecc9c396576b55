/*
 * Checks the functions that turn what a surface reports into swapchain settings, and Vulkan
 * results into statuses or exceptions. Their inputs are plain values, so these tests need no GPU.
 * Most walk a table of cases, and SCOPED_TRACE tells which row failed. Only the last test takes a
 * device from the fixture, to see that Swapchain turns down one made without presentation.
 */
#include <orvane/rhi/SwapchainChoices.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/rhi/Device.h>
#include <orvane/rhi/Swapchain.h>
#include <orvane/rhi/VulkanError.h>

#include "VulkanTestSupport.h"

namespace orvane::rhi {
namespace {

constexpr VkColorSpaceKHR kSrgb = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
// Stands for any colour space other than the wanted one.
constexpr VkColorSpaceKHR kOther = VK_COLOR_SPACE_EXTENDED_SRGB_LINEAR_EXT;

TEST(SwapchainChoicesTest, FormatFollowsThePreferenceOrderAndNeedsTheSrgbNonLinearColourSpace)
{
    struct Case {
        const char* name;
        std::vector<VkSurfaceFormatKHR> available;
        VkSurfaceFormatKHR expected;
    };
    // Taken together the rows fix this order: BGRA sRGB, RGBA sRGB, BGRA UNORM, RGBA UNORM, each
    // counted only with the sRGB non-linear colour space. The order in which the surface lists its
    // formats matters only when none of these is found; then the first entry is taken unchanged.
    const Case cases[] = {
        {"BGRA sRGB first of all",
         {{VK_FORMAT_R8G8B8A8_SRGB, kSrgb}, {VK_FORMAT_B8G8R8A8_SRGB, kSrgb}},
         {VK_FORMAT_B8G8R8A8_SRGB, kSrgb}},
        {"an sRGB format beats a UNORM one listed before it",
         {{VK_FORMAT_B8G8R8A8_UNORM, kSrgb}, {VK_FORMAT_R8G8B8A8_SRGB, kSrgb}},
         {VK_FORMAT_R8G8B8A8_SRGB, kSrgb}},
        {"UNORM with sRGB non-linear beats SRGB with another colour space",
         {{VK_FORMAT_B8G8R8A8_SRGB, kOther}, {VK_FORMAT_R8G8B8A8_UNORM, kSrgb}},
         {VK_FORMAT_R8G8B8A8_UNORM, kSrgb}},
        {"BGRA UNORM before RGBA UNORM",
         {{VK_FORMAT_R8G8B8A8_UNORM, kSrgb}, {VK_FORMAT_B8G8R8A8_UNORM, kSrgb}},
         {VK_FORMAT_B8G8R8A8_UNORM, kSrgb}},
        {"nothing wanted: the first format with its own colour space",
         {{VK_FORMAT_A2B10G10R10_UNORM_PACK32, kOther}, {VK_FORMAT_R16G16B16A16_SFLOAT, kSrgb}},
         {VK_FORMAT_A2B10G10R10_UNORM_PACK32, kOther}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = chooseSurfaceFormat(c.available);
        // `chosen` is dereferenced below, so an empty result must end the test here.
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->format, c.expected.format);
        EXPECT_EQ(chosen->colorSpace, c.expected.colorSpace);
    }
    // With no formats at all there is no first one to fall back to, so the result is empty.
    EXPECT_FALSE(chooseSurfaceFormat({}).has_value());
}

TEST(SwapchainChoicesTest, PresentModeTriesThePolicysListAndFallsBackToFifo)
{
    constexpr auto kImmediate = VK_PRESENT_MODE_IMMEDIATE_KHR;
    constexpr auto kMailbox = VK_PRESENT_MODE_MAILBOX_KHR;
    constexpr auto kFifo = VK_PRESENT_MODE_FIFO_KHR;
    constexpr auto kRelaxed = VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    struct Case {
        PresentPolicy policy;
        std::vector<VkPresentModeKHR> available;
        VkPresentModeKHR expected;
    };
    // Uncapped prefers IMMEDIATE to MAILBOX, and Vsync prefers MAILBOX to FIFO but passes over
    // IMMEDIATE even when it is offered. The last two rows get FIFO although it is not in their
    // lists: Vulkan requires surfaces to support it, so it serves as the fallback, also for a
    // policy value the function does not know.
    const Case cases[] = {
        {PresentPolicy::Uncapped, {kFifo, kMailbox}, kMailbox},
        {PresentPolicy::Uncapped, {kFifo, kMailbox, kImmediate}, kImmediate},
        {PresentPolicy::Vsync, {kFifo, kImmediate}, kFifo},
        {PresentPolicy::Vsync, {kImmediate, kMailbox, kFifo}, kMailbox},
        {PresentPolicy::Vsync, {kRelaxed}, kFifo},
        {static_cast<PresentPolicy>(7), {kImmediate, kMailbox}, kFifo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(presentModeNames(c.available) + " policy " + std::to_string(static_cast<int>(c.policy)));
        EXPECT_EQ(choosePresentMode(c.policy, c.available), c.expected);
    }
}

TEST(SwapchainChoicesTest, ImageCountIsOneAboveTheMinimumAtLeastThreeWithinTheMaximum)
{
    struct Case {
        std::uint32_t minimum;
        std::uint32_t maximum;
        std::uint32_t expected;
    };
    // A maximum of 0 means that the surface sets no upper limit. The count is the minimum plus
    // one, raised to 3 and then cut to the maximum: {1, 8} gives 2, raised to 3, while {2, 2}
    // gives 3, cut back to 2. Cutting must come last, or {2, 2} would ask for more images than
    // allowed.
    const Case cases[] = {{2, 0, 3}, {3, 0, 4}, {2, 2, 2}, {1, 8, 3}, {4, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum));
        VkSurfaceCapabilitiesKHR caps{};
        caps.minImageCount = c.minimum;
        caps.maxImageCount = c.maximum;
        EXPECT_EQ(chooseImageCount(caps), c.expected);
    }
}

TEST(SwapchainChoicesTest, ExtentIsTheSurfacesOrTheRequestClampedWhenTheSurfaceLetsTheSwapchainDecide)
{
    VkSurfaceCapabilitiesKHR caps{};
    // The limits stay the same for all rows; only the current extent changes in the loop.
    caps.minImageExtent = {16, 8};
    caps.maxImageExtent = {4096, 2048};
    struct Case {
        const char* name;
        VkExtent2D current;
        VkExtent2D requested;
        VkExtent2D expected;
    };
    // A current extent of 0xFFFFFFFF in both directions is Vulkan's sign that the swapchain
    // decides the size. Only then is the request used, with width and height clamped separately:
    // 5000 x 3000 becomes 4096 x 2048. Any other current extent is returned as it is, so the 0 x 0
    // of a minimised window is not raised to the minimum of 16 x 8.
    const Case cases[] = {
        {"the surface's own size wins", {800, 600}, {320, 240}, {800, 600}},
        {"a minimised window", {0, 0}, {320, 240}, {0, 0}},
        {"above the maximum takes the maximum", {0xFFFFFFFFu, 0xFFFFFFFFu}, {5000, 3000}, {4096, 2048}},
        {"below the minimum takes the minimum", {0xFFFFFFFFu, 0xFFFFFFFFu}, {4, 2}, {16, 8}},
        {"within the limits as requested", {0xFFFFFFFFu, 0xFFFFFFFFu}, {320, 240}, {320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        caps.currentExtent = c.current;
        const VkExtent2D extent = chooseExtent(caps, c.requested);
        EXPECT_EQ(extent.width, c.expected.width);
        EXPECT_EQ(extent.height, c.expected.height);
    }
}

TEST(SwapchainChoicesTest, CompositeAlphaPrefersOpaqueThenInheritPreAndPostMultiplied)
{
    // The argument is a mask of supported modes, and exactly one bit must come back. Each call
    // offers two modes next to each other in the order of preference, or further apart, so the
    // calls together fix the order.
    EXPECT_EQ(chooseCompositeAlpha(VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR),
              VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR);
    EXPECT_EQ(chooseCompositeAlpha(VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR),
              VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR);
    EXPECT_EQ(
        chooseCompositeAlpha(VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR | VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR),
        VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR);
    // An empty mask gives opaque as well, so the caller gets a usable bit in every case.
    EXPECT_EQ(chooseCompositeAlpha(0), VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR);
}

TEST(SwapchainChoicesTest, ResultsMapToStatusesAndEverythingElseThrows)
{
    struct Case {
        VkResult result;
        SwapchainStatus acquired;
        SwapchainStatus presented;
    };
    // Acquiring and presenting agree on these four results. An out-of-date or lost surface is an
    // error code in Vulkan, but here it becomes a status, so the caller can react without catching
    // an exception.
    const Case cases[] = {
        {VK_SUCCESS, SwapchainStatus::Ok, SwapchainStatus::Ok},
        {VK_SUBOPTIMAL_KHR, SwapchainStatus::Suboptimal, SwapchainStatus::Suboptimal},
        {VK_ERROR_OUT_OF_DATE_KHR, SwapchainStatus::OutOfDate, SwapchainStatus::OutOfDate},
        {VK_ERROR_SURFACE_LOST_KHR, SwapchainStatus::SurfaceLost, SwapchainStatus::SurfaceLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toString(c.result)));
        EXPECT_EQ(acquireStatus(c.result), c.acquired);
        EXPECT_EQ(presentStatus(c.result), c.presented);
    }
    // Running out of time is an expected outcome only when acquiring, where both codes give the
    // same status. For presenting, VK_TIMEOUT is unexpected and throws.
    EXPECT_EQ(acquireStatus(VK_TIMEOUT), SwapchainStatus::Timeout);
    EXPECT_EQ(acquireStatus(VK_NOT_READY), SwapchainStatus::Timeout);
    EXPECT_THROW(presentStatus(VK_TIMEOUT), VulkanError);
    // A lost device has its own exception type, so callers can tell it from other failures.
    EXPECT_THROW(acquireStatus(VK_ERROR_DEVICE_LOST), DeviceLostError);
    EXPECT_THROW(presentStatus(VK_ERROR_DEVICE_LOST), DeviceLostError);
    try {
        acquireStatus(VK_ERROR_OUT_OF_HOST_MEMORY);
        ADD_FAILURE() << "no exception";
    } catch (const VulkanError& e) {
        EXPECT_EQ(e.result, VK_ERROR_OUT_OF_HOST_MEMORY);
        // Only the beginning is compared; the text after the bracket is left open.
        EXPECT_TRUE(std::string(e.what()).starts_with("r failed with VK_ERROR_OUT_OF_HOST_MEMORY ("));
    }
}

TEST(SwapchainChoicesTest, PresentModeNamesAreJoinedInTheSurfacesOrder)
{
    const std::vector<VkPresentModeKHR> modes{VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_SHARED_DEMAND_REFRESH_KHR,
                                              VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_FIFO_RELAXED_KHR,
                                              VK_PRESENT_MODE_MAILBOX_KHR};
    // A mode without a name of its own is shown as "other", and the names keep the order of the
    // input instead of being sorted.
    EXPECT_EQ(presentModeNames(modes), "FIFO/other/IMMEDIATE/FIFO_RELAXED/MAILBOX");
    EXPECT_EQ(presentModeNames({}), "");
}

using SwapchainDeviceTest = test::GpuTest;

TEST_F(SwapchainDeviceTest, ADeviceMadeWithoutPresentationIsRefusedBeforeTheSurfaceIsLookedAt)
{
    // The test makes sense only if the fixture's device was created without presentation.
    ASSERT_FALSE(device->caps().swapchain);
    try {
        // The surface is null on purpose: the device check has to throw before anything is asked
        // of the surface.
        Swapchain swapchain(*device, VK_NULL_HANDLE, {320, 240}, PresentPolicy::Vsync);
        ADD_FAILURE() << "no exception";
    } catch (const UnsupportedHardwareError& e) {
        EXPECT_STREQ(e.what(), "device does not support VK_KHR_swapchain");
    }
}

} // namespace
} // namespace orvane::rhi
