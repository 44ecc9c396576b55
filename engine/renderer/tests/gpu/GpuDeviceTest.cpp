/*
 * Gives each test its own device of the layer and turns what is left over at the end into
 * failures. Errors land in a mutex-guarded recorder, so they may be reported from any thread, and
 * the teardown drains it after dropping the device reference; a test that provokes an error has to
 * take it out first. Recorded work is either run and waited for, or copied to a readback buffer
 * whose mapping does the waiting.
 */
#include "GpuDeviceTest.h"

#include <cstring>

#include <gtest/gtest.h>

namespace orvane::gpu::test {

void RecordedMessages::message(MessageSeverity severity, const char* text)
{
    if (severity == MessageSeverity::Error || severity == MessageSeverity::Fatal) {
        std::lock_guard lock(mutex_);
        errors_.emplace_back(text);
    }
}

std::vector<std::string> RecordedMessages::takeErrors()
{
    std::lock_guard lock(mutex_);
    return std::exchange(errors_, {});
}

void GpuDeviceTest::SetUp()
{
    GpuTest::SetUp();
    ASSERT_TRUE(device);
    gpu = createDevice({device.get(), &messages});
    ASSERT_TRUE(gpu);
}

void GpuDeviceTest::TearDown()
{
    // A failed assertion in SetUp skips the test body but not TearDown, so there may be no device
    // here.
    if (gpu) {
        // An empty submission carries textures' pending initial transitions, which hold them.
        gpu->executeCommandLists(nullptr, 0);
        gpu->waitForIdle();
        gpu->runGarbageCollection();
        EXPECT_EQ(gpu->liveObjectCount(), 0u) << "objects of the test are still alive";
        gpu.reset();
    }
    for (const std::string& error : messages.takeErrors()) {
        ADD_FAILURE() << "unexpected error from the rendering layer: " << error;
    }
    GpuTest::TearDown();
}

CommandListHandle GpuDeviceTest::openList()
{
    CommandListHandle list = gpu->createCommandList();
    list->open();
    return list;
}

void GpuDeviceTest::run(ICommandList* list)
{
    list->close();
    gpu->executeCommandList(list);
    gpu->waitForIdle();
    gpu->runGarbageCollection();
}

BufferHandle GpuDeviceTest::makeBuffer(std::uint64_t size, const char* name, CpuAccessMode access)
{
    BufferDesc desc;
    desc.byteSize = size;
    desc.debugName = name;
    desc.cpuAccess = access;
    // A buffer the CPU reads rests in CopyDest, ready to be copied into; the others rest in
    // Common.
    desc.initialState = access == CpuAccessMode::Read ? ResourceStates::CopyDest : ResourceStates::Common;
    desc.keepInitialState = true;
    return gpu->createBuffer(desc);
}

std::vector<std::byte> GpuDeviceTest::readBuffer(IBuffer* buffer, std::size_t size)
{
    // The qualifier is needed: inside the class the bare name finds this member and hides the free
    // function.
    return test::readBuffer(*gpu, buffer, size);
}

std::vector<std::byte> readBuffer(IDevice& device, IBuffer* buffer, std::size_t size)
{
    BufferDesc desc;
    desc.byteSize = size;
    desc.debugName = "Readback";
    desc.cpuAccess = CpuAccessMode::Read;
    desc.initialState = ResourceStates::CopyDest;
    desc.keepInitialState = true;
    BufferHandle readback = device.createBuffer(desc);
    CommandListHandle list = device.createCommandList();
    list->open();
    list->copyBuffer(readback, 0, buffer, 0, size);
    list->close();
    device.executeCommandList(list);
    // Mapping waits for the copy.
    const auto* mapped = static_cast<const std::byte*>(device.mapBuffer(readback, CpuAccessMode::Read));
    std::vector<std::byte> bytes(size);
    // If the mapping failed, the caller gets zeros of the full size.
    if (mapped != nullptr) {
        std::memcpy(bytes.data(), mapped, size);
    }
    device.unmapBuffer(readback);
    return bytes;
}

std::vector<std::byte> pattern(std::size_t size, unsigned seed)
{
    std::vector<std::byte> bytes(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::byte& b : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat quickly; the lowest
        // one merely alternates.
        b = static_cast<std::byte>(state >> 24);
    }
    return bytes;
}

} // namespace orvane::gpu::test
