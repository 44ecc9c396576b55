#pragma once

// What the tests of the rendering layer share: a device of the layer on the
// validated lavapipe device, its messages recorded (an error nobody expected fails
// the test, as a validation error does), and a readback of buffers.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <orvane/gpu/Device.h>

#include "../vulkan/VulkanTestSupport.h"

namespace orvane::gpu::test {

class RecordedMessages final : public IMessageCallback {
public:
    void message(MessageSeverity severity, const char* text) override;
    // Errors (and fatal messages) since the last call, which no longer fail the test.
    std::vector<std::string> takeErrors();

private:
    friend class GpuDeviceTest;
    std::mutex mutex_;
    std::vector<std::string> errors_;
};

class GpuDeviceTest : public rhi::test::GpuTest {
protected:
    void SetUp() override;
    // Fails on unexpected errors and on objects still alive once the test let go.
    void TearDown() override;

    CommandListHandle openList();
    // Closes, submits and waits for the list; collects garbage afterwards.
    void run(ICommandList* list);
    // The first `size` bytes of the buffer, copied through a readback buffer.
    std::vector<std::byte> readBuffer(IBuffer* buffer, std::size_t size);
    BufferHandle makeBuffer(std::uint64_t size, const char* name, CpuAccessMode access = CpuAccessMode::NoAccess);

    RecordedMessages messages;
    DeviceRef gpu;
};

// The first `size` bytes of the buffer, copied through a readback buffer.
std::vector<std::byte> readBuffer(IDevice& device, IBuffer* buffer, std::size_t size);

// n bytes of a recognisable pattern, seeded so two fills differ.
std::vector<std::byte> pattern(std::size_t size, unsigned seed);

} // namespace orvane::gpu::test
