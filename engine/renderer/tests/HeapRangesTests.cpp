/*
 * Exercises HeapRanges as an allocator of plain offsets: where a block lands, how released ranges
 * join, and whether repeated reloads stay in the same space. allocate() returns an empty optional
 * when nothing fits, which the tests keep apart from the valid offset 0. used() is compared with
 * the sum of the live block sizes.
 */
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "HeapRanges.h"

namespace orvane::render {
namespace {

constexpr std::uint64_t kHeap = 64ull << 20;

TEST(HeapRanges, ABlockGoesInTheLowestFreeRangeAtItsAlignmentOrNowhere)
{
    struct Case {
        const char* name;
        std::uint64_t taken; // bytes allocated before, from offset 0
        std::uint64_t size;
        std::uint64_t alignment;
        std::optional<std::uint64_t> offset;
    };
    const Case cases[] = {
        {"first block", 0, 100, 256, 0},
        {"behind a block, aligned", 100, 100, 256, 256},
        {"already aligned", 512, 100, 256, 512},
        {"alignment 0 counts as 1", 101, 100, 0, 101},
        {"exactly filling the heap", kHeap - 100, 100, 4, kHeap - 100},
        {"one byte too many", kHeap - 99, 100, 1, std::nullopt},
        {"the padding pushes it out", kHeap - 200, 100, 256, std::nullopt},
        {"larger than a heap", 0, kHeap + 1, 1, std::nullopt},
        {"an alignment beyond the heap", 1, 1, ~0ull, std::nullopt},
        {"size 0", 0, 0, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeapRanges ranges(kHeap);
        // allocate() refuses size 0, so a case that starts with an empty heap skips this call.
        if (c.taken > 0) {
            ASSERT_EQ(ranges.allocate(c.taken, 1), 0u);
        }
        EXPECT_EQ(ranges.allocate(c.size, c.alignment), c.offset);
        // Padding does not count as used: 100 bytes taken and 100 more placed at 256 make 200, not
        // 356.
        EXPECT_EQ(ranges.used(), c.taken + (c.offset ? c.size : 0));
    }
}

TEST(HeapRanges, FreedRangesMergeAndAreReused)
{
    HeapRanges ranges(1000);
    const auto a = ranges.allocate(300, 1);
    const auto b = ranges.allocate(300, 1);
    const auto c = ranges.allocate(300, 1);
    ASSERT_TRUE(a && b && c);
    EXPECT_FALSE(ranges.allocate(200, 1)) << "only 100 bytes are left";

    // Freed out of order: a and c alone leave two 300-byte holes, b joins all three.
    ranges.release(*a, 300);
    ranges.release(*c, 300);
    // Free are 0 to 300 and 600 to 1000, since c's range borders on the unused tail: 700 bytes in
    // all, but at most 400 in one piece.
    EXPECT_FALSE(ranges.allocate(500, 1)) << "no hole of 500 yet";
    ranges.release(*b, 300);
    EXPECT_EQ(ranges.used(), 0u);
    EXPECT_EQ(ranges.allocate(1000, 1), 0u) << "the whole heap is one range again";
    ranges.release(0, 1000);

    // An alignment gap stays free and is used by a later small block.
    ASSERT_EQ(ranges.allocate(10, 1), 0u);
    EXPECT_EQ(ranges.allocate(100, 256), 256u);
    // The gap runs from 10 to 256, so 200 bytes fit and end at 210.
    EXPECT_EQ(ranges.allocate(200, 1), 10u) << "the gap before 256 takes it";
    EXPECT_EQ(ranges.used(), 310u);

    // Releasing one range twice changes nothing the second time.
    ranges.release(256, 100);
    ranges.release(256, 100);
    // The 310 bytes lose the 100 of the released block once; a second subtraction would give 110.
    EXPECT_EQ(ranges.used(), 210u);
}

TEST(HeapRanges, ReloadingTheSameBlocksDoesNotGrow)
{
    HeapRanges ranges(kHeap);
    const std::vector<std::uint64_t> sizes = {1u << 20, 4096, 300000, 65536};
    std::vector<std::uint64_t> offsets;
    for (int round = 0; round < 200; ++round) {
        // In the first round offsets is empty, so nothing is released before the first
        // allocations.
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            ranges.release(offsets[i], sizes[i]);
        }
        offsets.clear();
        for (const std::uint64_t size : sizes) {
            const auto offset = ranges.allocate(size, 256);
            ASSERT_TRUE(offset) << "round " << round;
            offsets.push_back(*offset);
        }
        // With the space reused, the last block starts at 1352704 in each round. The four sizes
        // add up to 1418208 bytes, so without reuse the second round would already pass 2 MiB.
        ASSERT_LT(offsets.back(), 2u << 20) << "round " << round;
    }
}

} // namespace
} // namespace orvane::render
