/*
 * Runs the device layer against an installed Vulkan driver, expected to be lavapipe: enumeration
 * and scoring, device creation with its log lines, index errors, submission, validation messages,
 * and memory and format queries. The plain tests make a validated instance first and, where they
 * need one, a device from it. The fixture tests start with a `device` that is already there. Setup
 * steps use ASSERT because the code after them dereferences the result.
 */
#include <orvane/rhi/Device.h>
#include <orvane/rhi/DeviceEnumeration.h>
#include <orvane/rhi/Instance.h>
#include <orvane/rhi/VulkanError.h>

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <vulkan/vulkan.hpp>

#include <orvane/test/LogCapture.h>

#include "VulkanTestSupport.h"

namespace orvane::rhi {
namespace {

TEST(DeviceEnumerationTest, LavapipeIsASuitableSoftwareDeviceWithTheFallbackTable)
{
    const auto instance = test::makeValidatedInstance();
    ASSERT_TRUE(instance);
    const auto candidates = enumerateDevices(instance->handle(), true);
    ASSERT_FALSE(candidates.empty()) << "no Vulkan device: the GPU tests need lavapipe (mesa-vulkan-drivers)";

    const auto software = std::find_if(candidates.begin(), candidates.end(), [](const DeviceCandidate& c) {
        return c.caps.type == VK_PHYSICAL_DEVICE_TYPE_CPU;
    });
    ASSERT_NE(software, candidates.end());
    const GpuCapabilities& caps = software->caps;
    EXPECT_TRUE(software->suitable) << software->reason;
    EXPECT_EQ(caps.typeName(), "CPU (software)");
    // The score of a software device is a base of 1,000 plus its device-local memory in whole MiB.
    // With 8 GiB, 8,589,934,592 >> 20 is 8,192, which gives 9,192.
    EXPECT_EQ(software->score, 1'000 + static_cast<std::int64_t>(caps.deviceLocalBytes >> 20));
    EXPECT_GE(caps.apiVersion, kRequiredVulkanVersion);
    EXPECT_FALSE(caps.driverName.empty());
    EXPECT_TRUE(caps.graphicsComputeFamily.has_value());
    EXPECT_TRUE(caps.swapchain);
    EXPECT_GT(caps.deviceLocalBytes, 0u);
    EXPECT_GE(caps.maxPushConstantsSize, 128u);
    // With the fallback table chosen, the sampled image limit must still be large enough to hold
    // that table.
    EXPECT_EQ(caps.bindlessMode, BindlessMode::Fallback);
    EXPECT_GE(caps.maxBindlessSampledImages, kFallbackSampledImages);
    EXPECT_GE(caps.maxImageArrayLayers, 256u);
}

TEST(DeviceTest, CreatesTheDeviceAndLogsEveryCandidateAndTheChoice)
{
    // The capture has to exist before the instance and the device, because the lines checked below
    // are logged while those are created.
    orvane::test::LogCapture log;
    const auto instance = test::makeValidatedInstance();
    ASSERT_TRUE(instance);
    const auto device = test::makeDevice(*instance);
    ASSERT_TRUE(device);

    EXPECT_NE(device->handle(), VK_NULL_HANDLE);
    EXPECT_NE(device->graphicsQueue(), VK_NULL_HANDLE);
    EXPECT_EQ(device->graphicsFamily(), *device->caps().graphicsComputeFamily);
    EXPECT_EQ(device->instance(), instance->handle());
    EXPECT_TRUE(device->enabledExtensions().empty());
    EXPECT_FALSE(device->caps().swapchain);  // offered, but presenting was not asked for

    const GpuCapabilities& caps = device->caps();
    const auto info = log.texts(LogLevel::Info, "Vulkan");
    // The expected line is built from the device's own capabilities, so the comparison is exact
    // and yet holds for whatever driver version is installed. The memory is shifted by 20 bits to
    // get MiB.
    const std::string using_ =
        fmt::format("using {} ({}, driver {} {}), Vulkan {}, {} MiB VRAM", caps.name, caps.typeName(), caps.driverName,
                    caps.driverInfo, versionString(caps.apiVersion), caps.deviceLocalBytes >> 20);
    EXPECT_NE(std::find(info.begin(), info.end(), using_), info.end()) << using_;
    // Only the start, the device name and the ending of the candidate line are checked, so its
    // index and other details may vary between machines.
    const auto candidateLine = std::find_if(info.begin(), info.end(), [&](const std::string& line) {
        return line.starts_with("GPU [") && line.find(caps.name) != std::string::npos;
    });
    ASSERT_NE(candidateLine, info.end());
    EXPECT_TRUE(candidateLine->ends_with(" - suitable")) << *candidateLine;
}

TEST(DeviceTest, PresentingDeviceEnablesTheSwapchainExtension)
{
    InstanceConfig config;
    // The swapchain extension of a device depends on VK_KHR_surface in the instance, so it is
    // required here before the device asks for presentation.
    config.requiredExtensions = {"VK_KHR_surface"};
    const auto instance = test::makeValidatedInstance(config);
    ASSERT_TRUE(instance);
    const auto device = test::makeDevice(*instance, DeviceSelection{.index = std::nullopt, .requirePresent = true});
    ASSERT_TRUE(device);
    EXPECT_EQ(device->enabledExtensions(), std::vector<std::string>{"VK_KHR_swapchain"});
    EXPECT_TRUE(device->caps().swapchain);
}

TEST(DeviceTest, ExplicitIndexBeyondTheDevicesIsRefused)
{
    const auto instance = test::makeValidatedInstance();
    ASSERT_TRUE(instance);
    // Indices start at 0, so the device count is the first index out of range. With one device,
    // index 1 is requested and the message reads "GPU index 1 requested but only 1 device(s)
    // exist".
    const auto count = static_cast<std::uint32_t>(enumerateDevices(instance->handle(), false).size());
    ASSERT_GT(count, 0u);
    try {
        const Device device(*instance, DeviceSelection{.index = count});
        // Reached only if the constructor did not throw; without it the test would pass in
        // silence.
        ADD_FAILURE() << "no exception";
    } catch (const UnsupportedHardwareError& e) {
        EXPECT_EQ(std::string(e.what()),
                  fmt::format("GPU index {} requested but only {} device(s) exist", count, count));
    }
}

using DeviceGpuTest = test::GpuTest;

TEST_F(DeviceGpuTest, SubmitsALabelledEmptyCommandBufferAndWaits)
{
    const vk::Device vkDevice(device->handle());
    // The pool must belong to the family of the queue that gets the work. It also owns the command
    // buffer, which is freed with the pool at the end of the test.
    const vk::UniqueCommandPool pool = vkDevice.createCommandPoolUnique({{}, device->graphicsFamily()});
    const auto buffers = vkDevice.allocateCommandBuffers({*pool, vk::CommandBufferLevel::ePrimary, 1});
    const VkCommandBuffer commands = buffers.front();
    device->setName(VK_OBJECT_TYPE_COMMAND_BUFFER, commands, "EmptyWork");

    buffers.front().begin(vk::CommandBufferBeginInfo{vk::CommandBufferUsageFlagBits::eOneTimeSubmit});
    const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    // A label that is opened while recording must be closed again in the same way, so the pair
    // stays between begin() and end().
    device->beginLabel(commands, "Nothing", color);
    device->endLabel(commands);
    buffers.front().end();

    const vk::UniqueFence fence = vkDevice.createFenceUnique({});
    VkCommandBufferSubmitInfo command{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
    command.commandBuffer = commands;
    VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    submit.commandBufferInfoCount = 1;
    submit.pCommandBufferInfos = &command;
    device->submit(submit, *fence);

    // The limit is five seconds in nanoseconds. The wait must succeed before the scope ends, since
    // the fence and the pool may not be destroyed while the queue still uses them.
    EXPECT_EQ(vkDevice.waitForFences(*fence, VK_TRUE, 5'000'000'000ull), vk::Result::eSuccess);
    device->waitIdle();
}

TEST_F(DeviceGpuTest, ValidationErrorsReachTheLogAtErrorLevel)
{
    // Must be in place before the faulty call, so that the messages it provokes are collected
    // here.
    test::ExpectedValidationErrors expected;
    // A binary semaphore must start at 0: the layer reports the initial value, and
    // the driver ignores it.
    vk::StructureChain<vk::SemaphoreCreateInfo, vk::SemaphoreTypeCreateInfo> info{
        {}, vk::SemaphoreTypeCreateInfo{vk::SemaphoreType::eBinary, 5}};
    // Passing the head of the chain is enough: StructureChain has linked the type info with the
    // value 5 to it through pNext.
    const vk::UniqueSemaphore semaphore = vk::Device(device->handle()).createSemaphoreUnique(info.get());
    const auto messages = expected.messages();
    // front() on an empty vector is undefined, so the test stops here if nothing was reported.
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.front().find("VUID-VkSemaphoreTypeCreateInfo-semaphoreType-03279"), std::string::npos)
        << messages.front();
}

TEST_F(DeviceGpuTest, MemoryUsageWithoutTheBudgetExtensionIsTheHeapSize)
{
    ASSERT_FALSE(device->caps().memoryBudget) << "lavapipe offers no memory budget";
    const Device::MemoryUsage usage = device->deviceLocalMemoryUsage();
    // Without the extension there is no usage figure to read, so `used` is 0 and the budget is the
    // full device-local size from the capabilities.
    EXPECT_EQ(usage.used, 0u);
    EXPECT_EQ(usage.budget, device->caps().deviceLocalBytes);
}

TEST_F(DeviceGpuTest, FormatQueriesCheckEveryRequestedFeatureForTheTiling)
{
    constexpr std::uint64_t kSampledColor =
        VK_FORMAT_FEATURE_2_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_2_COLOR_ATTACHMENT_BIT;
    EXPECT_TRUE(device->supportsFormat(VK_FORMAT_R8G8B8A8_UNORM, kSampledColor, true));
    EXPECT_TRUE(device->supportsFormat(VK_FORMAT_D32_SFLOAT, VK_FORMAT_FEATURE_2_DEPTH_STENCIL_ATTACHMENT_BIT, true));
    // The format has the two colour features, as the first query shows, but not the depth one. Two
    // matches out of three must still give false, so a test for any common bit would not do.
    EXPECT_FALSE(device->supportsFormat(VK_FORMAT_R8G8B8A8_UNORM,
                                        kSampledColor | VK_FORMAT_FEATURE_2_DEPTH_STENCIL_ATTACHMENT_BIT, true));
    // Only the tiling argument differs from the D32 query that succeeds above, so the answer has
    // to come from the features of that tiling.
    EXPECT_FALSE(device->supportsFormat(VK_FORMAT_D32_SFLOAT, VK_FORMAT_FEATURE_2_DEPTH_STENCIL_ATTACHMENT_BIT, false));
}

} // namespace
} // namespace orvane::rhi
