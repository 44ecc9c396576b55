/*
 * Checks the life of command lists and of what they use: when dropped objects are released, what
 * reopening discards, which lists a submission refuses, how resource states become known and how
 * semaphores attach to submissions. A list goes through open, recording, close and execute, and
 * the tests break or repeat that order on purpose. Results are read from buffer contents, live
 * object counts, collected messages or a semaphore's counter.
 */
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>
#include <vulkan/vulkan.hpp>

#include <orvane/rhi/SyncObjects.h>

#include "GpuDeviceTest.h"

namespace orvane::gpu::test {
namespace {

using CommandListTest = GpuDeviceTest;

TEST_F(CommandListTest, ObjectsDroppedDuringASubmissionLiveUntilGarbageCollectionAfterIt)
{
    // Taken before the list is created, so the list itself counts as one of the objects added.
    const std::size_t before = gpu->liveObjectCount();
    CommandListHandle list = openList();
    {
        BufferHandle buffer = makeBuffer(1024, "Transient");
        TextureDesc desc;
        desc.width = desc.height = 4;
        desc.format = Format::RGBA8_UNORM;
        desc.debugName = "TransientTexture";
        desc.initialState = ResourceStates::ShaderResource;
        desc.keepInitialState = true;
        TextureHandle texture = gpu->createTexture(desc);
        const std::vector<std::byte> data = pattern(1024, 20);
        list->writeBuffer(buffer, data.data(), data.size());
        list->clearTextureFloat(texture, AllSubresources, Color(1.0f));
        list->close();
        gpu->executeCommandList(list);
    }
    // The list, the buffer and the texture: the submission holds the last two.
    EXPECT_EQ(gpu->liveObjectCount(), before + 3);
    // Finishing the work is not enough to free anything; the count has to stay the same until
    // garbage is collected explicitly.
    gpu->waitForIdle();
    EXPECT_EQ(gpu->liveObjectCount(), before + 3) << "only garbage collection releases them";
    gpu->runGarbageCollection();
    // Only the list is left, because this test still holds its handle.
    EXPECT_EQ(gpu->liveObjectCount(), before + 1);
}

TEST_F(CommandListTest, ListReopenedAfterAnExceptionMidRecordingStartsAfresh)
{
    BufferHandle buffer = makeBuffer(64, "Target");
    const std::vector<std::byte> stale = pattern(64, 21);
    const std::vector<std::byte> fresh = pattern(64, 22);
    CommandListHandle list = gpu->createCommandList();
    // The exception leaves the list open, with a write and a state change already recorded. The
    // next open has to discard both without a close in between.
    try {
        list->open();
        list->writeBuffer(buffer, stale.data(), stale.size());
        list->setBufferState(buffer, ResourceStates::ShaderResource);
        throw std::runtime_error("recording failed");
    } catch (const std::runtime_error&) {
    }
    list->open();
    EXPECT_EQ(list->getBufferState(buffer), ResourceStates::Unknown) << "the dropped recording's states are gone";
    list->writeBuffer(buffer, fresh.data(), fresh.size());
    run(list);

    EXPECT_EQ(readBuffer(buffer, 64), fresh);
    // Closed but never submitted, then reopened: dropped the same way.
    list->open();
    list->writeBuffer(buffer, stale.data(), stale.size());
    list->close();
    list->open();
    // Runs an empty recording. Had the closed one survived the reopening, the stale pattern would
    // replace the fresh one.
    run(list);
    EXPECT_EQ(readBuffer(buffer, 64), fresh);
}

TEST_F(CommandListTest, AListCanBeRecordedAgainWhileItsLastSubmissionRuns)
{
    BufferHandle buffer = makeBuffer(4, "Counter");
    CommandListHandle list = gpu->createCommandList();
    std::uint32_t value = 0;
    // Nothing waits between the rounds, so a round may start while earlier ones still run. The
    // loop leaves value at 6; reading 5 at the end therefore also shows that writeBuffer took the
    // bytes when it was called, not when the list ran.
    for (value = 1; value <= 5; ++value) {
        list->open();
        list->writeBuffer(buffer, &value, sizeof(value));
        list->close();
        gpu->executeCommandList(list);
    }
    const std::vector<std::byte> bytes = readBuffer(buffer, 4);
    std::uint32_t last = 0;
    std::memcpy(&last, bytes.data(), 4);
    EXPECT_EQ(last, 5u);
}

TEST_F(CommandListTest, ListsThatAreNotClosedAreNotSubmitted)
{
    CommandListHandle open = openList();
    CommandListHandle neverOpened = gpu->createCommandList();
    ICommandList* lists[] = {open.get(), neverOpened.get()};
    const std::uint64_t first = gpu->executeCommandLists(lists, 2);
    // One message for each refused list: the first is still open, the second was never opened.
    EXPECT_EQ(messages.takeErrors().size(), 2u);
    open->close();
    // The refusal does not spoil the list: once closed it is accepted, and the returned number
    // directly follows the one the refused batch gave.
    EXPECT_EQ(gpu->executeCommandList(open), first + 1);
}

TEST_F(CommandListTest, ResourcesWithoutKeptStatesNeedTheirStateDeclared)
{
    BufferDesc desc;
    // keepInitialState stays unset here, which is what leaves the buffer without a known state in
    // a new list.
    desc.byteSize = 16;
    desc.debugName = "Untracked";
    BufferHandle buffer = gpu->createBuffer(desc);
    const std::vector<std::byte> data = pattern(16, 23);
    CommandListHandle list = openList();
    list->writeBuffer(buffer, data.data(), data.size());
    const std::vector<std::string> errors = messages.takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'Untracked' is used in a command list without a known state"), std::string::npos);
    list->close();

    list->open();
    // Declaring the state comes before the first use in the recording; from there on the list can
    // work out the transitions for the write and for setBufferState.
    list->beginTrackingBufferState(buffer, ResourceStates::Common);
    list->writeBuffer(buffer, data.data(), data.size());
    list->setBufferState(buffer, ResourceStates::CopySource);
    run(list);
}

TEST_F(CommandListTest, SemaphoresJoinTheNextSubmission)
{
    // A binary semaphore signalled by one submission and waited on by the next (the
    // swapchain's pattern), and a timeline semaphore signalled to a value.
    const rhi::SemaphoreHandle binary = rhi::createBinarySemaphore(*device, "Acquired");
    const rhi::SemaphoreHandle timeline = rhi::createTimelineSemaphore(*device, 0, "Frames");
    gpu->queueSignalSemaphore(CommandQueue::Graphics, binary.get(), 0);
    // A submission without lists still carries the queued signal. It must come before the wait
    // below, since a binary semaphore may only be waited on once its signal has been submitted.
    gpu->executeCommandLists(nullptr, 0);
    gpu->queueWaitForSemaphore(CommandQueue::Graphics, binary.get(), 0);
    gpu->queueSignalSemaphore(CommandQueue::Graphics, timeline.get(), 7);
    CommandListHandle list = openList();
    list->close();
    gpu->executeCommandList(list);
    gpu->waitForIdle();

    std::uint64_t value = 0;
    // Wraps the raw handle without owning it. The counter started at 0, and is read after
    // waitForIdle so that the signal to 7 has happened.
    ASSERT_EQ(vk::Device(device->handle()).getSemaphoreCounterValue(vk::Semaphore(timeline.get()), &value),
              vk::Result::eSuccess);
    EXPECT_EQ(value, 7u);
}

} // namespace
} // namespace orvane::gpu::test
