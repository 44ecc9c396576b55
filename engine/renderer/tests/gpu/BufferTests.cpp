/*
 * Exercises GPU buffers from the outside: staged writes, mapped writes, copies, submission order,
 * refused calls and placement in a heap. Most tests record byte patterns into a command list,
 * submit it and compare what readBuffer returns with the bytes expected. Patterns written in the
 * same test get different second arguments, so that data from the wrong write can be told apart.
 * Where calls are meant to fail, the messages they leave are taken from the fixture and checked as
 * well.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/core/MathUtils.h>

#include "GpuDeviceTest.h"

namespace orvane::gpu::test {
namespace {

using BufferTest = GpuDeviceTest;

TEST_F(BufferTest, WritesStagedThroughUploadChunksArriveAfterAGpuCopy)
{
    // Small writes share 64 KiB chunks; the 200 KiB write gets its own chunk; the
    // small writes after it land beside it in the same recording.
    const std::size_t size = 512 * 1024;
    const std::vector<std::byte> data = pattern(size, 1);
    BufferHandle source = makeBuffer(size, "Source");
    BufferHandle dest = makeBuffer(size, "Dest");
    CommandListHandle list = openList();
    std::size_t offset = 0;
    // The first two pieces end at 41000, so the third would end at 71000, past 65536, and cannot
    // share their chunk. The 16 and 3 byte pieces leave the 64 KiB one starting at the odd offset
    // 271019.
    for (const std::size_t piece : {1000u, 40000u, 30000u, 200000u, 16u, 3u, 64u * 1024u}) {
        list->writeBuffer(source, data.data() + offset, piece, offset);
        offset += piece;
    }
    // The pieces add up to 336555 bytes, so this last write carries the remaining 187733.
    list->writeBuffer(source, data.data() + offset, size - offset, offset);
    list->copyBuffer(dest, 0, source, 0, size);
    run(list);

    EXPECT_EQ(readBuffer(dest, size), data);
}

TEST_F(BufferTest, MappedCpuWritesAreVisibleToTheGpu)
{
    const std::vector<std::byte> data = pattern(4096, 2);
    BufferHandle upload = makeBuffer(data.size(), "Upload", CpuAccessMode::Write);
    void* mapped = gpu->mapBuffer(upload, CpuAccessMode::Write);
    ASSERT_NE(mapped, nullptr);
    std::memcpy(mapped, data.data(), data.size());
    gpu->unmapBuffer(upload);

    EXPECT_EQ(readBuffer(upload, data.size()), data);
}

TEST_F(BufferTest, ListsRecordedOneAfterAnotherSeeEachOthersWrites)
{
    // The second list overwrites the middle of what the first wrote; each list
    // returns the buffer to its initial state, so the second starts from it.
    BufferHandle buffer = makeBuffer(256, "Shared");
    const std::vector<std::byte> first = pattern(256, 3);
    const std::vector<std::byte> second = pattern(64, 4);
    CommandListHandle a = openList();
    a->writeBuffer(buffer, first.data(), first.size());
    a->close();
    CommandListHandle b = openList();
    b->writeBuffer(buffer, second.data(), second.size(), 100);
    b->close();
    // Array order is execution order: b has to run after a, or its 64 bytes would be overwritten.
    ICommandList* lists[] = {a.get(), b.get()};
    gpu->executeCommandLists(lists, 2);

    std::vector<std::byte> expected = first;
    // Bytes 100 to 163 come from the second list; those before and after must still be the first
    // list's.
    std::copy(second.begin(), second.end(), expected.begin() + 100);
    EXPECT_EQ(readBuffer(buffer, 256), expected);
}

TEST_F(BufferTest, MisuseIsReportedAndRecordsNothing)
{
    BufferHandle buffer = makeBuffer(64, "Small");
    const std::vector<std::byte> data = pattern(64, 5);
    CommandListHandle list = gpu->createCommandList();
    list->writeBuffer(buffer, data.data(), 4); // not open
    list->open();
    list->writeBuffer(buffer, data.data(), 64, 1); // one byte past the end
    // The source range 8 to 23 and the destination range 0 to 15 share bytes 8 to 15.
    list->copyBuffer(buffer, 0, buffer, 8, 16); // overlapping
    run(list);

    EXPECT_EQ(gpu->mapBuffer(buffer, CpuAccessMode::Write), nullptr); // device-local
    BufferDesc empty;
    empty.debugName = "Empty";
    EXPECT_EQ(gpu->createBuffer(empty), nullptr);
    const std::vector<std::string> errors = messages.takeErrors();
    // An assertion rather than an expectation, because the lines below index the vector. They rely
    // on messages arriving in the order of the calls above, so a new misuse case has to be added
    // in the same place in both.
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_NE(errors[0].find("not open"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("do not fit buffer 'Small'"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("overlap"), std::string::npos) << errors[2];
    EXPECT_NE(errors[3].find("cannot be mapped"), std::string::npos) << errors[3];
    EXPECT_NE(errors[4].find("its size is 0"), std::string::npos) << errors[4];
}

TEST_F(BufferTest, VirtualBuffersArePlacedInAHeapAndHoldData)
{
    HeapHandle heap = gpu->createHeap({1 << 20, HeapType::DeviceLocal, "MeshHeap"});
    ASSERT_TRUE(heap);
    BufferDesc desc;
    desc.byteSize = 100;
    desc.isVertexBuffer = true;
    desc.isVirtual = true;
    desc.initialState = ResourceStates::VertexBuffer;
    desc.keepInitialState = true;
    desc.debugName = "A";
    BufferHandle a = gpu->createBuffer(desc);
    desc.debugName = "B";
    BufferHandle b = gpu->createBuffer(desc);
    // Asked of a alone and used for b too, since the two descriptions differ only in their debug
    // name.
    const MemoryRequirements needs = gpu->getBufferMemoryRequirements(a);
    ASSERT_GE(needs.size, 100u);
    ASSERT_GT(needs.alignment, 0u);
    // The first aligned offset behind a: a size of 100 with an alignment of 256 would give 256.
    const std::uint64_t second = alignUp(needs.size, needs.alignment);

    EXPECT_FALSE(gpu->bindBufferMemory(a, heap, 1 << 20)); // does not fit
    // With an alignment of 1 every offset is aligned, so there would be nothing to refuse.
    if (needs.alignment > 1) {
        EXPECT_FALSE(gpu->bindBufferMemory(a, heap, 1)); // misaligned
    }
    ASSERT_TRUE(gpu->bindBufferMemory(a, heap, 0));
    EXPECT_FALSE(gpu->bindBufferMemory(a, heap, second)); // already placed
    ASSERT_TRUE(gpu->bindBufferMemory(b, heap, second));
    // Only the presence of messages is checked, because the misaligned bind above is not attempted
    // on every device.
    EXPECT_FALSE(messages.takeErrors().empty());

    const std::vector<std::byte> first = pattern(100, 6);
    const std::vector<std::byte> other = pattern(100, 7);
    CommandListHandle list = openList();
    list->writeBuffer(a, first.data(), first.size());
    list->writeBuffer(b, other.data(), other.size());
    run(list);
    heap.reset(); // the buffers keep their heap
    EXPECT_EQ(readBuffer(a, 100), first);
    EXPECT_EQ(readBuffer(b, 100), other);
}

} // namespace
} // namespace orvane::gpu::test
