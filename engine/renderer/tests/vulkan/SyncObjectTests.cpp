/*
 * Exercises fences and semaphores on the device of the GPU fixture. The create functions return
 * owning handles, get() passes the raw object to a submission or a wait, and the object is
 * destroyed when its handle is reset, overwritten or leaves scope. Waits have a time limit, so
 * work that never completes fails a test instead of hanging it.
 */
#include <orvane/rhi/Device.h>
#include <orvane/rhi/SyncObjects.h>

#include <gtest/gtest.h>
#include <vulkan/vulkan.hpp>

#include "VulkanTestSupport.h"

namespace orvane::rhi {
namespace {

// Vulkan timeouts are in nanoseconds.
constexpr std::uint64_t kFiveSeconds = 5'000'000'000ull;

using SyncObjectTest = test::GpuTest;

TEST_F(SyncObjectTest, FenceCreatedSignalledPassesItsFirstWaitAndAnUnsignalledOneWaitsForWork)
{
    const vk::Device vkDevice(device->handle());
    const FenceHandle signalled = createFence(*device, true, "FrameDone");
    const FenceHandle unsignalled = createFence(*device, false, nullptr);
    // A timeout of 0 only polls the state, so the signalled fence succeeds and the other one times
    // out at once.
    EXPECT_EQ(vkDevice.waitForFences(vk::Fence(signalled.get()), VK_TRUE, 0), vk::Result::eSuccess);
    EXPECT_EQ(vkDevice.waitForFences(vk::Fence(unsignalled.get()), VK_TRUE, 0), vk::Result::eTimeout);

    // A submission without command buffers still signals its fence, which makes it the smallest
    // piece of work to wait for.
    device->submit(VkSubmitInfo2{VK_STRUCTURE_TYPE_SUBMIT_INFO_2}, unsignalled.get());
    EXPECT_EQ(vkDevice.waitForFences(vk::Fence(unsignalled.get()), VK_TRUE, kFiveSeconds), vk::Result::eSuccess);
}

TEST_F(SyncObjectTest, BinarySemaphoreOrdersTwoSubmissions)
{
    const SemaphoreHandle acquired = createBinarySemaphore(*device, "ImageAcquired");
    const FenceHandle done = createFence(*device, false, "Done");

    // The same description serves both submissions, first as the signal and then as the wait.
    VkSemaphoreSubmitInfo semaphore{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    semaphore.semaphore = acquired.get();
    semaphore.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkSubmitInfo2 signal{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    signal.signalSemaphoreInfoCount = 1;
    signal.pSignalSemaphoreInfos = &semaphore;
    // The signal is submitted first, because a wait on a binary semaphore needs a signal already
    // submitted. No fence is needed here: `done` can only be signalled after the second submission
    // has seen the semaphore.
    device->submit(signal, VK_NULL_HANDLE);
    VkSubmitInfo2 wait{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    wait.waitSemaphoreInfoCount = 1;
    wait.pWaitSemaphoreInfos = &semaphore;
    device->submit(wait, done.get());

    EXPECT_EQ(vk::Device(device->handle()).waitForFences(vk::Fence(done.get()), VK_TRUE, kFiveSeconds),
              vk::Result::eSuccess);
}

TEST_F(SyncObjectTest, TimelineSemaphoreStartsAtItsValueAndIsSignalledByQueueAndHost)
{
    const vk::Device vkDevice(device->handle());
    const SemaphoreHandle timeline = createTimelineSemaphore(*device, 5, "Timeline");
    EXPECT_EQ(vkDevice.getSemaphoreCounterValue(timeline.get()), 5u);

    VkSemaphoreSubmitInfo seven{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    seven.semaphore = timeline.get();
    // A timeline value may only grow: it starts at 5, the queue raises it to 7 and the host then
    // to 9.
    seven.value = 7;
    seven.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    submit.signalSemaphoreInfoCount = 1;
    submit.pSignalSemaphoreInfos = &seven;
    device->submit(submit, VK_NULL_HANDLE);

    const vk::Semaphore semaphore(timeline.get());
    const std::uint64_t value = 7;
    // The wait info stores a pointer to `value`, which is why it is a named variable. Waiting for
    // 7 here also ensures that the host signal of 9 comes after the queue's.
    EXPECT_EQ(vkDevice.waitSemaphores(vk::SemaphoreWaitInfo{{}, semaphore, value}, kFiveSeconds), vk::Result::eSuccess);
    vkDevice.signalSemaphore(vk::SemaphoreSignalInfo{semaphore, 9});
    EXPECT_EQ(vkDevice.getSemaphoreCounterValue(semaphore), 9u);
}

TEST_F(SyncObjectTest, HandlesDestroyTheirObjectsBeforeTheDeviceGoes)
{
    // The validation layer reports objects still alive when the device is destroyed,
    // so a handle that failed to destroy its object fails this test at tear-down.
    SemaphoreHandle semaphore = createBinarySemaphore(*device, nullptr);
    FenceHandle fence = createFence(*device, true, nullptr);
    SemaphoreHandle moved = std::move(semaphore);
    EXPECT_EQ(semaphore.get(), VK_NULL_HANDLE);
    // The first reset destroys the semaphore, and the second finds nothing left to destroy.
    moved.reset();
    moved.reset();
    // Assigning over a handle that still owns a fence must destroy the old fence, or the layer
    // would report it when the device goes.
    fence = createFence(*device, false, "Replacement");
    EXPECT_NE(fence.get(), VK_NULL_HANDLE);
}

} // namespace
} // namespace orvane::rhi
