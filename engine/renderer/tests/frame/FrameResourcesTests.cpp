/*
 * Checks what one frame slot keeps between frames: growing buffers, binding sets, command lists
 * and the image semaphore, all made on the fixture's device. A buffer write may replace the GPU
 * buffer, and that replacement is what forces the binding sets over it to be made again, so the
 * growth rules come first and the set test builds on them. Command lists follow a rewind order:
 * the used count goes back to zero, lists are handed out open, then closed, executed and waited
 * for before the slot is used again. Returned pointers are compared to tell a kept object from a
 * new one.
 */
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/frame/FrameResources.h>
#include <orvane/gpu/Device.h>
#include <orvane/render/RenderContext.h>

#include "../RenderContextTest.h"
#include "../gpu/GpuDeviceTest.h"

namespace orvane::render::test {
namespace {

using Kind = DynamicBuffer::Kind;
using gpu::test::pattern;
using gpu::test::readBuffer;

using FrameResourcesTest = RenderContextTest;

TEST_F(FrameResourcesTest, DynamicBuffersGrowByKindAndNeverShrink)
{
    // One write and the state expected right after it. The replaced flag tells whether the write
    // had to make a new GPU buffer, and capacity is that buffer's full size in bytes, not the
    // bytes written.
    struct Step {
        const char* name;
        Kind kind;
        std::size_t bytes;
        // Shows up in the buffer's description for structured buffers only; the other kinds must
        // report a structStride of 0.
        std::uint32_t stride;
        std::uint64_t capacity;
        bool replaced;
    };
    // Each table runs on one buffer, step after step.
    const std::vector<std::vector<Step>> tables{
        {
            {"structured, first write", Kind::Structured, 100, 208, 65536, true},
            {"structured, grows by doubling", Kind::Structured, 70000, 208, 131072, true},
            {"structured, a smaller write keeps it", Kind::Structured, 10, 208, 131072, false},
        },
        {
            {"constant, exact size", Kind::Constant, 3120, 16, 3120, true},
            {"constant, grows to the exact size", Kind::Constant, 4000, 16, 4000, true},
            {"constant, a smaller write keeps it", Kind::Constant, 3500, 16, 4000, false},
        },
        {
            {"vertex, an empty write still makes a buffer", Kind::Vertex, 0, 36, 65536, true},
        },
    };
    gpu::IDevice* device = context->gpu();
    // Counts on across the tables, so that a kept buffer still holding an earlier step's bytes
    // does not pass for a fresh write.
    unsigned seed = 1;
    for (const std::vector<Step>& table : tables) {
        DynamicBuffer buffer;
        for (const Step& step : table) {
            SCOPED_TRACE(step.name);
            // Null on a table's first step, which therefore counts as replaced. Later it is
            // compared but not dereferenced, since the write may let go of the old buffer.
            const gpu::IBuffer* before = buffer.buffer;
            const std::vector<std::byte> bytes = pattern(step.bytes, seed++);
            gpu::IBuffer* written = buffer.write(device, bytes, step.kind, step.stride, "Dynamic");
            ASSERT_NE(written, nullptr);
            EXPECT_EQ(written, buffer.buffer.get());
            EXPECT_EQ(buffer.capacity, step.capacity);
            EXPECT_EQ(written != before, step.replaced);

            const gpu::BufferDesc& desc = written->getDesc();
            // The GPU buffer has the whole capacity: 100 structured bytes give 65536, while 3120
            // constant bytes give exactly 3120.
            EXPECT_EQ(desc.byteSize, step.capacity);
            EXPECT_EQ(desc.debugName, "Dynamic");
            EXPECT_EQ(desc.structStride, step.kind == Kind::Structured ? step.stride : 0u);
            EXPECT_EQ(desc.isVertexBuffer, step.kind == Kind::Vertex);
            EXPECT_EQ(desc.isConstantBuffer, step.kind == Kind::Constant);
            EXPECT_EQ(desc.initialState, step.kind == Kind::Vertex     ? gpu::ResourceStates::VertexBuffer
                                         : step.kind == Kind::Constant ? gpu::ResourceStates::ConstantBuffer
                                                                       : gpu::ResourceStates::ShaderResource);
            EXPECT_TRUE(desc.keepInitialState);
            EXPECT_EQ(desc.cpuAccess, gpu::CpuAccessMode::Write);
            // An empty write leaves nothing to read back. Otherwise only the written length is
            // compared, because the capacity beyond it has no expected contents.
            if (!bytes.empty()) {
                EXPECT_EQ(readBuffer(*device, written, bytes.size()), bytes);
            }
        }
    }
}

TEST_F(FrameResourcesTest, WriteMappedRefusesBytesBeyondTheBuffer)
{
    DynamicBuffer buffer;
    // Even an empty constant write makes a buffer, here of 64 bytes: the 64 bytes written next fit
    // and 65 do not.
    buffer.write(context->gpu(), {}, Kind::Constant, 64, "Small");
    const std::vector<std::byte> first = pattern(64, 1);
    writeMapped(context->gpu(), buffer.buffer, first);
    // One byte too many, with another seed, so that a partial copy made before the throw would
    // show up in the read below.
    EXPECT_THROW(writeMapped(context->gpu(), buffer.buffer, pattern(65, 2)), std::out_of_range);
    EXPECT_EQ(readBuffer(*context->gpu(), buffer.buffer, first.size()), first) << "nothing of the refused write";
}

TEST_F(FrameResourcesTest, TheBindingSetsOfTwoSamplerListsAreKeptAndMadeAgainOnlyWhenASceneBufferGrew)
{
    gpu::IDevice* device = context->gpu();
    FrameResources frame;
    // Gives all five buffers a GPU buffer before a set is asked for; the empty writes are enough
    // for that. Only the size of frameObjects varies, so it alone can cause a replacement.
    const auto writeAll = [&](std::size_t objectBytes) {
        frame.frameConstants.write(device, pattern(3120, 1), Kind::Constant, 3120, "FrameConstants");
        frame.frameObjects.write(device, pattern(objectBytes, 2), Kind::Structured, 208, "FrameObjects");
        frame.frameJoints.write(device, {}, Kind::Structured, 64, "FrameJoints");
        frame.framePointLights.write(device, {}, Kind::Structured, 64, "FramePointLights");
        frame.frameLightGrid.write(device, {}, Kind::Structured, 4, "FrameLightGrid");
    };
    // A second list that differs in its material slot, as the context's untextured one may.
    const std::array<gpu::SamplerHandle, 4>& first = context->samplers();
    std::array<gpu::SamplerHandle, 4> second = first;
    // A new sampler in one slot is enough to make the two lists different keys.
    second[RenderContext::kMaterialSampler] = device->createSampler(gpu::SamplerDesc());
    ASSERT_TRUE(second[RenderContext::kMaterialSampler]);
    const auto set = [&](const std::array<gpu::SamplerHandle, 4>& samplers) {
        return frame.bindingSet(device, context->frameLayout(), samplers);
    };

    // One object of 208 bytes, which leaves the buffer at its smallest capacity of 65536.
    writeAll(208);
    gpu::IBindingSet* firstSet = set(first);
    gpu::IBindingSet* secondSet = set(second);
    ASSERT_NE(firstSet, nullptr);
    ASSERT_NE(secondSet, nullptr);
    EXPECT_NE(firstSet, secondSet);
    // Ten objects are 2080 bytes and still fit, so the buffer stays the same and both sets must
    // survive the write.
    writeAll(208 * 10);
    // Asking for the two lists in turn shows that both sets are held at once; a single remembered
    // set would be made again on each call.
    for (int frameIndex = 0; frameIndex < 2; ++frameIndex) {
        EXPECT_EQ(set(first), firstSet);
        EXPECT_EQ(set(second), secondSet);
    }

    writeAll(208 * 1000); // beyond 64 KiB: frameObjects is replaced
    gpu::IBindingSet* grownFirst = set(first);
    gpu::IBindingSet* grownSecond = set(second);
    EXPECT_NE(grownFirst, firstSet);
    EXPECT_NE(grownSecond, secondSet);
    EXPECT_NE(grownFirst, grownSecond);
    // No entry may still refer to the replaced buffer. Index 1 is the place of frameObjects in an
    // entry's buffers.
    for (const FrameResources::FrameBindingSet& entry : frame.frameBindingSets) {
        EXPECT_EQ(entry.buffers[1], frame.frameObjects.buffer.get());
    }
    EXPECT_EQ(set(first), grownFirst);
    EXPECT_EQ(set(second), grownSecond);
}

TEST_F(FrameResourcesTest, CommandListsAreMadeOnceAndReusedFrameAfterFrame)
{
    gpu::IDevice* device = context->gpu();
    FrameResources frame;
    const std::vector<std::byte> bytes = pattern(48, 3);
    std::vector<gpu::ICommandList*> firstFrame;
    for (int frameIndex = 0; frameIndex < 2; ++frameIndex) {
        SCOPED_TRACE(frameIndex);
        // Rewinds the slot to its first list. Without this the second pass would be handed three
        // further lists and the size check below would fail.
        frame.listsUsed = 0;
        std::vector<gpu::CommandListHandle> handed;
        // A new target in each pass, so the second pass cannot succeed on bytes left by the first.
        DynamicBuffer target;
        target.write(device, {}, Kind::Structured, 48, "Target");
        for (std::size_t i = 0; i < 3; ++i) {
            handed.push_back(frame.nextList(device));
            // Open for recording: what each list writes reaches the buffer.
            handed.back()->writeBuffer(target.buffer, bytes.data() + i * 16, 16, i * 16);
            handed.back()->close();
        }
        EXPECT_EQ(frame.lists.size(), 3u);
        EXPECT_EQ(frame.listsUsed, 3u);
        // Execution takes plain pointers; the handles in handed keep the lists alive meanwhile.
        std::vector<gpu::ICommandList*> raw;
        for (const gpu::CommandListHandle& list : handed) {
            raw.push_back(list);
        }
        device->executeCommandLists(raw.data(), raw.size());
        EXPECT_EQ(readBuffer(*device, target.buffer, bytes.size()), bytes);
        if (frameIndex == 0) {
            firstFrame = raw;
        } else {
            EXPECT_EQ(raw, firstFrame) << "the slot's next frame reuses its lists";
        }
        // The GPU must be done with these lists before the next pass records into them again.
        device->waitForIdle();
        device->runGarbageCollection();
    }
}

TEST_F(FrameResourcesTest, TheAcquisitionSemaphoreIsOwnedAndMoves)
{
    BinarySemaphore semaphore(context->device(), "ImageAcquired");
    EXPECT_TRUE(semaphore);
    const VkSemaphore handle = semaphore.get();
    FrameResources frame;
    EXPECT_FALSE(frame.imageAcquired);
    // Ownership goes over with the same Vulkan handle, no new semaphore is made. The source must
    // end up empty so that the handle has one owner.
    frame.imageAcquired = std::move(semaphore);
    EXPECT_EQ(frame.imageAcquired.get(), handle);
    EXPECT_FALSE(semaphore); // NOLINT(bugprone-use-after-move): a moved-from semaphore is empty
}

} // namespace
} // namespace orvane::render::test
